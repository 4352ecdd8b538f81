// The rows of an import preview as the reader met them, each with what the
// reader noticed about it, so a wrong heading, a figure read as text or an
// amount that does not match is seen before anything is saved.
import { useState } from "react";
import type { ImportPreview } from "../../../generated/bindings";
import { formatNumber, money } from "../../../lib/decimalText";
import { previewRowLines } from "./previewRows";
import "./dialogs.css";

// A long bill is shown in part: the table is for checking, the save takes all.
const SHOWN = 500;

export function PreviewRows(props: { preview: ImportPreview }) {
  const [open, setOpen] = useState(false);
  const lines = previewRowLines(props.preview);
  if (lines.length === 0) return null;
  const shown = lines.slice(0, SHOWN);
  const figure = (text: string) => (text === "" ? "" : formatNumber(text));
  return (
    <>
      <button type="button" className="btn bd-rows-toggle" aria-expanded={open} onClick={() => setOpen((o) => !o)}>
        {open ? "Hide the rows" : `Rows as read (${lines.length})…`}
      </button>
      {open && (
        <div className="bd-table-wrap bd-rows-wrap">
          <table className="grid" data-testid="import-rows">
            <thead>
              <tr>
                <th>Where</th>
                <th>Ref.</th>
                <th>Description</th>
                <th>Unit</th>
                <th className="num">Quantity</th>
                <th className="num">Rate</th>
                <th className="num">Amount</th>
                <th>Row</th>
                <th>Findings</th>
              </tr>
            </thead>
            <tbody>
              {shown.map((l, i) => (
                <tr key={i} data-ref={l.ref} className={l.findings.some((f) => f.severity === "warning") ? "bd-warning" : undefined}>
                  <td className="muted">{l.area}</td>
                  <td className="mono">{l.ref}</td>
                  <td className="wrap bd-rows-text bd-rows-description">{l.description}</td>
                  <td>{l.unit}</td>
                  <td className="num mono">{figure(l.qty)}</td>
                  <td className="num mono">{figure(l.rate)}</td>
                  <td className="num mono">{money(l.amount)}</td>
                  <td>{l.kind}</td>
                  <td className="wrap bd-rows-text bd-rows-findings" data-testid="row-findings">
                    {l.findings.map((f, k) => (
                      <div key={k}>{`${f.text} ${f.fix}`}</div>
                    ))}
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
          {lines.length > SHOWN && <p className="muted">{`The first ${SHOWN} of ${lines.length} rows are shown; all of them are imported.`}</p>}
        </div>
      )}
    </>
  );
}
