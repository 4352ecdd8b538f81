-- An issued certificate keeps its figures: certifying an application stores
-- each of its quantity rows' rates, reopening it clears them, and a row
-- without a stored rate is valued at today's rate, as every row was before.
-- An amount a 4-place quantity times the rate cannot give to the cent (an
-- instructed provisional sum) is carried with the quantity it was written
-- for, and stands for that quantity's value while the quantity is unchanged.
ALTER TABLE period_quantities ADD COLUMN cert_rate_s INTEGER;
ALTER TABLE period_quantities ADD COLUMN amount_qty_s INTEGER;
ALTER TABLE period_quantities ADD COLUMN amount_c INTEGER;
