-- An application's quantity rows are read together, item after item: kept in
-- the order of their key they are read in one pass instead of a lookup each.
CREATE TABLE period_quantities_by_key (
  period_id INTEGER NOT NULL REFERENCES periods (id) ON DELETE CASCADE,
  boq_item_id INTEGER NOT NULL REFERENCES boq_items (id) ON DELETE CASCADE,
  sub_qty_s INTEGER NOT NULL DEFAULT 0,
  appr_qty_s INTEGER NOT NULL DEFAULT 0,
  cert_rate_s INTEGER,
  amount_qty_s INTEGER,
  amount_c INTEGER,
  PRIMARY KEY (period_id, boq_item_id)
) STRICT, WITHOUT ROWID;

INSERT INTO period_quantities_by_key (period_id, boq_item_id, sub_qty_s, appr_qty_s, cert_rate_s, amount_qty_s, amount_c)
  SELECT period_id, boq_item_id, sub_qty_s, appr_qty_s, cert_rate_s, amount_qty_s, amount_c FROM period_quantities;

DROP TABLE period_quantities;
ALTER TABLE period_quantities_by_key RENAME TO period_quantities;
CREATE INDEX period_quantities_item ON period_quantities (boq_item_id);
