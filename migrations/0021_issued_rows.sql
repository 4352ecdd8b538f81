-- An issued certificate keeps its breakdown as well as its lines: every row
-- its detail showed, with the reference, description, unit, basis, BoQ
-- quantity and rate it was issued with, the quantities and values before and
-- to date and the lump-sum percentages, and its bills as they were named.
-- A bill's totals are the sums of its rows. Certifying an application (or
-- entering a past certificate) stores them, a certified or paid application
-- reads them back as stored, and reopening clears them. An issued row is
-- never lost with its item or bill: the links hold them. The certificates
-- already issued keep the rows they show today: the step that runs after
-- this text stores them once.
CREATE TABLE issued_items (
  period_id INTEGER NOT NULL REFERENCES periods (id) ON DELETE CASCADE,
  seq INTEGER NOT NULL,
  boq_item_id INTEGER NOT NULL REFERENCES boq_items (id),
  bill_id INTEGER NOT NULL REFERENCES bills (id),
  parent_id INTEGER REFERENCES boq_items (id),
  ref TEXT NOT NULL,
  description TEXT NOT NULL,
  unit TEXT NOT NULL,
  basis TEXT NOT NULL,
  is_summary INTEGER NOT NULL CHECK (is_summary IN (0, 1)),
  is_vo INTEGER NOT NULL CHECK (is_vo IN (0, 1)),
  boq_qty_s INTEGER NOT NULL,
  rate_s INTEGER NOT NULL,
  boq_amount_c INTEGER NOT NULL,
  prev_sub_qty_s INTEGER NOT NULL,
  sub_qty_s INTEGER NOT NULL,
  sub_value_c INTEGER NOT NULL,
  prev_appr_qty_s INTEGER NOT NULL,
  appr_qty_s INTEGER NOT NULL,
  appr_value_c INTEGER NOT NULL,
  sub_pct_s INTEGER,
  appr_pct_s INTEGER,
  flag TEXT,
  PRIMARY KEY (period_id, seq)
) STRICT, WITHOUT ROWID;

CREATE TABLE issued_bills (
  period_id INTEGER NOT NULL REFERENCES periods (id) ON DELETE CASCADE,
  seq INTEGER NOT NULL,
  bill_id INTEGER NOT NULL REFERENCES bills (id),
  no TEXT NOT NULL,
  name TEXT NOT NULL,
  PRIMARY KEY (period_id, seq)
) STRICT, WITHOUT ROWID;
