-- Interim payment applications: valuation periods, cumulative quantities per period, payments received.

CREATE TABLE periods (
  id INTEGER PRIMARY KEY,
  uuid TEXT NOT NULL UNIQUE,
  project_id INTEGER NOT NULL REFERENCES projects (id) ON DELETE CASCADE,
  no INTEGER NOT NULL,
  cutoff TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'draft' CHECK (status IN ('draft', 'submitted', 'certified', 'paid')),
  mos_c INTEGER NOT NULL DEFAULT 0,
  mos_appr_c INTEGER,
  ded_c INTEGER,
  hist_only INTEGER NOT NULL DEFAULT 0 CHECK (hist_only IN (0, 1)),
  hist TEXT CHECK (hist IS NULL OR json_valid(hist)),
  submitted_at TEXT,
  certified_at TEXT,
  paid_at TEXT,
  paid_amount_c INTEGER NOT NULL DEFAULT 0,
  ipc_ref TEXT NOT NULL DEFAULT '',
  notes TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  deleted_at TEXT
) STRICT;

CREATE INDEX periods_project ON periods (project_id, no);

CREATE UNIQUE INDEX periods_no ON periods (project_id, no) WHERE deleted_at IS NULL;

CREATE TABLE period_quantities (
  period_id INTEGER NOT NULL REFERENCES periods (id) ON DELETE CASCADE,
  boq_item_id INTEGER NOT NULL REFERENCES boq_items (id) ON DELETE CASCADE,
  sub_qty_s INTEGER NOT NULL DEFAULT 0,
  appr_qty_s INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (period_id, boq_item_id)
) STRICT;

CREATE INDEX period_quantities_item ON period_quantities (boq_item_id);

CREATE TABLE period_payments (
  id INTEGER PRIMARY KEY,
  uuid TEXT NOT NULL UNIQUE,
  period_id INTEGER NOT NULL REFERENCES periods (id) ON DELETE CASCADE,
  date TEXT NOT NULL,
  amount_c INTEGER NOT NULL,
  reference TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL,
  deleted_at TEXT
) STRICT;

CREATE INDEX period_payments_period ON period_payments (period_id);
