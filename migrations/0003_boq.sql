-- BoQ: bills, resources, items and their full-text index, codes, user-defined fields, layouts, filters, baselines, ID rules; undo columns of the edit log.

CREATE TABLE bills (
  id INTEGER PRIMARY KEY,
  uuid TEXT NOT NULL UNIQUE,
  project_id INTEGER NOT NULL REFERENCES projects (id) ON DELETE CASCADE,
  no TEXT NOT NULL,
  name TEXT NOT NULL,
  kind TEXT NOT NULL DEFAULT 'measured' CHECK (kind IN ('measured', 'prelims', 'ps', 'dayworks', 'milestone', 'eng', 'vo')),
  pay TEXT,
  method_of_measurement TEXT NOT NULL DEFAULT '',
  notes TEXT NOT NULL DEFAULT '',
  sort INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  deleted_at TEXT
) STRICT;

CREATE INDEX bills_project ON bills (project_id);

CREATE TABLE resources (
  id INTEGER PRIMARY KEY,
  uuid TEXT NOT NULL UNIQUE,
  project_id INTEGER REFERENCES projects (id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  role TEXT NOT NULL DEFAULT '',
  email TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  deleted_at TEXT
) STRICT;

CREATE INDEX resources_project ON resources (project_id);

CREATE TABLE boq_items (
  id INTEGER PRIMARY KEY,
  uuid TEXT NOT NULL UNIQUE,
  project_id INTEGER NOT NULL REFERENCES projects (id) ON DELETE CASCADE,
  bill_id INTEGER NOT NULL REFERENCES bills (id),
  parent_id INTEGER REFERENCES boq_items (id),
  section TEXT NOT NULL DEFAULT '',
  ref TEXT NOT NULL DEFAULT '',
  description TEXT NOT NULL DEFAULT '',
  unit TEXT NOT NULL DEFAULT '',
  qty_s INTEGER NOT NULL DEFAULT 0,
  rate_s INTEGER NOT NULL DEFAULT 0,
  budget_c INTEGER,
  basis TEXT,
  fee_pct_s INTEGER,
  variation_id INTEGER,
  resource_id INTEGER REFERENCES resources (id),
  activity_code TEXT NOT NULL DEFAULT '',
  remarks TEXT NOT NULL DEFAULT '',
  sort INTEGER NOT NULL DEFAULT 0,
  is_summary INTEGER NOT NULL DEFAULT 0 CHECK (is_summary IN (0, 1)),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  deleted_at TEXT
) STRICT;

CREATE INDEX boq_items_project ON boq_items (project_id, deleted_at);

CREATE INDEX boq_items_bill ON boq_items (bill_id, sort);

CREATE INDEX boq_items_parent ON boq_items (parent_id);

CREATE INDEX boq_items_ref ON boq_items (project_id, ref);

CREATE VIRTUAL TABLE boq_items_fts USING fts5 (
  description,
  ref,
  remarks,
  content = 'boq_items',
  content_rowid = 'id'
);

CREATE TRIGGER boq_items_fts_ai AFTER INSERT ON boq_items BEGIN
  INSERT INTO boq_items_fts (rowid, description, ref, remarks)
  VALUES (new.id, new.description, new.ref, new.remarks);
END;

CREATE TRIGGER boq_items_fts_ad AFTER DELETE ON boq_items BEGIN
  INSERT INTO boq_items_fts (boq_items_fts, rowid, description, ref, remarks)
  VALUES ('delete', old.id, old.description, old.ref, old.remarks);
END;

CREATE TRIGGER boq_items_fts_au AFTER UPDATE OF description, ref, remarks ON boq_items BEGIN
  INSERT INTO boq_items_fts (boq_items_fts, rowid, description, ref, remarks)
  VALUES ('delete', old.id, old.description, old.ref, old.remarks);
  INSERT INTO boq_items_fts (rowid, description, ref, remarks)
  VALUES (new.id, new.description, new.ref, new.remarks);
END;

CREATE TABLE code_types (
  id INTEGER PRIMARY KEY,
  uuid TEXT NOT NULL UNIQUE,
  project_id INTEGER REFERENCES projects (id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  sort INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  deleted_at TEXT
) STRICT;

CREATE TABLE code_values (
  id INTEGER PRIMARY KEY,
  uuid TEXT NOT NULL UNIQUE,
  type_id INTEGER NOT NULL REFERENCES code_types (id) ON DELETE CASCADE,
  parent_id INTEGER REFERENCES code_values (id),
  code TEXT NOT NULL,
  description TEXT NOT NULL DEFAULT '',
  sort INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  deleted_at TEXT
) STRICT;

CREATE INDEX code_values_type ON code_values (type_id);

CREATE TABLE boq_item_codes (
  item_id INTEGER NOT NULL REFERENCES boq_items (id) ON DELETE CASCADE,
  type_id INTEGER NOT NULL REFERENCES code_types (id) ON DELETE CASCADE,
  value_id INTEGER NOT NULL REFERENCES code_values (id) ON DELETE CASCADE,
  PRIMARY KEY (item_id, type_id)
) STRICT;

CREATE TABLE udfs (
  id INTEGER PRIMARY KEY,
  uuid TEXT NOT NULL UNIQUE,
  project_id INTEGER REFERENCES projects (id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  type TEXT NOT NULL CHECK (type IN ('text', 'number', 'date', 'list')),
  options TEXT NOT NULL DEFAULT '[]' CHECK (json_valid(options)),
  sort INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  deleted_at TEXT
) STRICT;

CREATE TABLE udf_values (
  udf_id INTEGER NOT NULL REFERENCES udfs (id) ON DELETE CASCADE,
  item_id INTEGER NOT NULL REFERENCES boq_items (id) ON DELETE CASCADE,
  value TEXT NOT NULL,
  PRIMARY KEY (udf_id, item_id)
) STRICT;

CREATE TABLE layouts (
  id INTEGER PRIMARY KEY,
  uuid TEXT NOT NULL UNIQUE,
  user_id INTEGER REFERENCES users (id) ON DELETE CASCADE,
  project_id INTEGER REFERENCES projects (id) ON DELETE CASCADE,
  window TEXT NOT NULL,
  name TEXT NOT NULL,
  columns TEXT NOT NULL DEFAULT '[]' CHECK (json_valid(columns)),
  group1 TEXT,
  group2 TEXT,
  sort TEXT NOT NULL DEFAULT '[]' CHECK (json_valid(sort)),
  filters TEXT NOT NULL DEFAULT '{}' CHECK (json_valid(filters)),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
) STRICT;

CREATE TABLE filters (
  id INTEGER PRIMARY KEY,
  uuid TEXT NOT NULL UNIQUE,
  user_id INTEGER REFERENCES users (id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  rules TEXT NOT NULL CHECK (json_valid(rules)),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
) STRICT;

CREATE TABLE baselines (
  id INTEGER PRIMARY KEY,
  uuid TEXT NOT NULL UNIQUE,
  project_id INTEGER NOT NULL REFERENCES projects (id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  is_contract INTEGER NOT NULL DEFAULT 0 CHECK (is_contract IN (0, 1)),
  total_c INTEGER NOT NULL DEFAULT 0,
  created_by INTEGER REFERENCES users (id),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  deleted_at TEXT
) STRICT;

CREATE INDEX baselines_project ON baselines (project_id);

CREATE TABLE baseline_items (
  id INTEGER PRIMARY KEY,
  baseline_id INTEGER NOT NULL REFERENCES baselines (id) ON DELETE CASCADE,
  item_uuid TEXT NOT NULL,
  bill_no TEXT NOT NULL,
  ref TEXT NOT NULL,
  description TEXT NOT NULL,
  unit TEXT NOT NULL,
  qty_s INTEGER NOT NULL,
  rate_s INTEGER NOT NULL,
  amount_c INTEGER NOT NULL,
  is_summary INTEGER NOT NULL DEFAULT 0,
  is_vo INTEGER NOT NULL DEFAULT 0
) STRICT;

CREATE INDEX baseline_items_baseline ON baseline_items (baseline_id);

CREATE TABLE boq_id_rules (
  id INTEGER PRIMARY KEY,
  bill_id INTEGER NOT NULL UNIQUE REFERENCES bills (id) ON DELETE CASCADE,
  prefix TEXT NOT NULL DEFAULT '',
  separator TEXT NOT NULL DEFAULT '.',
  digits INTEGER NOT NULL DEFAULT 3 CHECK (digits BETWEEN 1 AND 6),
  start INTEGER NOT NULL DEFAULT 1,
  step INTEGER NOT NULL DEFAULT 1
) STRICT;

ALTER TABLE edit_log ADD COLUMN undone INTEGER NOT NULL DEFAULT 0 CHECK (undone IN (0, 1));

ALTER TABLE edit_log ADD COLUMN label TEXT NOT NULL DEFAULT '';
