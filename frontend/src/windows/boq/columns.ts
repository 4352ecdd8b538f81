// The BoQ grid's columns: the item fields a user can show, their headings and
// how a cell is edited (default widths and visibility live with the
// arrangement). Codes and user-defined fields add columns of their own,
// named `code:<type id>` and `udf:<field id>`.
import { VALUATION_BASIS_LABELS } from "../../lib/labels";
import { VALUATION_BASIS_VALUES, type CodeType, type Resource, type Udf } from "../../generated/bindings";
import type { ColumnDef } from "../../lib/grid/gridModel";

const BASE_COLUMNS: ColumnDef[] = [
  { id: "ref", label: "BOQ ID", numeric: false, editor: "text" },
  { id: "description", label: "Description", numeric: false, editor: "text" },
  { id: "unit", label: "Unit", numeric: false, editor: "text" },
  { id: "qty", label: "Quantity", numeric: true, editor: "number" },
  { id: "rate", label: "Rate", numeric: true, editor: "number" },
  { id: "amount", label: "Amount", numeric: true, editor: "none" },
  { id: "budget", label: "Budget", numeric: true, editor: "number" },
  {
    id: "basis",
    label: "Basis",
    numeric: false,
    editor: "select",
    options: [["", ""], ...VALUATION_BASIS_VALUES.map((b): [string, string] => [b, VALUATION_BASIS_LABELS[b]])],
  },
  { id: "feePct", label: "Fee %", numeric: true, editor: "number" },
  { id: "section", label: "Section", numeric: false, editor: "text" },
  { id: "activityCode", label: "Activity code", numeric: false, editor: "text" },
  { id: "resourceId", label: "Responsible person", numeric: false, editor: "select" },
  { id: "remarks", label: "Remarks", numeric: false, editor: "text" },
  { id: "bill", label: "Bill", numeric: false, editor: "none" },
];

export function allColumns(codeTypes: CodeType[], udfs: Udf[], resources: Resource[]): ColumnDef[] {
  const cols = BASE_COLUMNS.map((c) =>
    c.id === "resourceId" ? { ...c, options: [["", ""] as [string, string], ...resources.map((r): [string, string] => [String(r.id), r.name])] } : c,
  );
  for (const t of codeTypes)
    cols.push({
      id: `code:${t.id}`,
      label: t.name,
      numeric: false,
      editor: "select",
      options: [["", ""], ...t.values.map((v): [string, string] => [String(v.id), v.description ? `${v.code} – ${v.description}` : v.code])],
    });
  for (const u of udfs)
    cols.push({
      id: `udf:${u.id}`,
      label: u.name,
      numeric: u.type === "number",
      editor: u.type === "list" ? "select" : u.type === "number" ? "number" : "text",
      options: u.type === "list" ? [["", ""], ...u.options.map((o): [string, string] => [o, o])] : undefined,
    });
  return cols;
}

// Keys the grid can group by: bill, section, unit, basis, codes and user-defined fields.
export function groupKeys(columns: ColumnDef[]): ColumnDef[] {
  return columns.filter((c) => ["bill", "section", "unit", "basis"].includes(c.id) || c.id.startsWith("code:") || c.id.startsWith("udf:"));
}
