// The lines of the preview's rows table, without React.
import type { ImportFinding, ImportPreview } from "../../../generated/bindings";

export interface PreviewRowLine {
  area: string;
  ref: string;
  description: string;
  unit: string;
  qty: string;
  rate: string;
  // As the file prints it; empty when it gives none.
  amount: string;
  kind: "Heading" | "Item";
  findings: ImportFinding[];
}

// One line a row; where the reader told where each row stands, its place and
// its findings beside it (indexes that point nowhere are left out).
export function previewRowLines(preview: ImportPreview): PreviewRowLine[] {
  const read = preview.rowsRead ?? [];
  return preview.rows.map((row, i) => {
    const at = read.length === preview.rows.length ? read[i] : undefined;
    return {
      area: at?.area ?? "",
      ref: row.ref,
      description: row.description,
      unit: row.unit,
      qty: row.qty,
      rate: row.rate,
      amount: at?.amount ?? "",
      kind: row.isSummary ? "Heading" : "Item",
      findings: (at?.findings ?? []).flatMap((f) => (preview.findings[f] ? [preview.findings[f]] : [])),
    };
  });
}
