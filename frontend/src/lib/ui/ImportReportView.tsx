// A stored import report as the documents window and the takeover window
// show it: its findings, and for a documents run the particulars read from
// the contract and each bill compared across the documents.
import type { StoredReport } from "../../generated/bindings";
import { money } from "../decimalText";
import { localDateTime } from "../dates";
import { readReport } from "../importReport";
import { FindingsTable } from "./FindingsTable";
import "./importReport.css";

const orDash = (v: string | null) => (v === null ? "—" : money(v));

export function ImportReportView(props: { report: StoredReport }) {
  const r = readReport(props.report);
  return (
    <section className="ir-report" data-testid="import-report-view" data-kind={props.report.kind}>
      <p className="muted" data-testid="report-stored">
        Stored {localDateTime(props.report.createdAt)}
      </p>
      {r.kind === "unreadable" && <p className="aw-empty">This report cannot be read.</p>}
      {r.kind === "takeover" && <p data-testid="report-counts">{r.counts.map((c) => `${c.count} ${c.label}`).join(" · ")}</p>}
      {r.kind === "documents" && (
        <>
          <p data-testid="report-counts">
            {r.items} BOQ rows imported · {r.activities} activities
          </p>
          <h3 className="ir-heading">Contract particulars</h3>
          {r.particulars.length === 0 ? (
            <p className="muted">{r.contractGiven ? "No particulars were recognised." : "No contract document was given."}</p>
          ) : (
            <div className="ir-table-wrap">
              <table className="grid" data-testid="particulars-table">
                <thead>
                  <tr>
                    <th>Label</th>
                    <th>Value</th>
                    <th className="num">Page</th>
                    <th>Applied</th>
                  </tr>
                </thead>
                <tbody>
                  {r.particulars.map((p, i) => (
                    <tr key={i} title={p.snippet}>
                      <td>{p.label}</td>
                      <td className="mono">{p.value}</td>
                      <td className="num">{p.page}</td>
                      <td aria-label={p.applied ? "Applied" : "Not applied"}>{p.applied ? "✓" : ""}</td>
                    </tr>
                  ))}
                </tbody>
              </table>
            </div>
          )}
          <h3 className="ir-heading">Reconciliation</h3>
          {r.reconciliation.length === 0 ? (
            <p className="muted">The BOQ has no bills.</p>
          ) : (
            <div className="ir-table-wrap">
              <table className="grid" data-testid="reconciliation-table">
                <thead>
                  <tr>
                    <th>Bill</th>
                    <th className="num">BOQ</th>
                    <th className="num">Schedule</th>
                    <th className="num">Document</th>
                  </tr>
                </thead>
                <tbody>
                  {r.reconciliation.map((b, i) => (
                    <tr key={i}>
                      <td>{b.bill}</td>
                      <td className="num mono">{money(b.boq)}</td>
                      <td className="num mono">{orDash(b.schedule)}</td>
                      <td className="num mono">{orDash(b.summary)}</td>
                    </tr>
                  ))}
                </tbody>
              </table>
            </div>
          )}
        </>
      )}
      {r.kind !== "unreadable" && (
        <>
          <h3 className="ir-heading">Findings</h3>
          <FindingsTable findings={r.findings} />
        </>
      )}
    </section>
  );
}
