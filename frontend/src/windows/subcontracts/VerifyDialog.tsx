// A subcontractor's application workbook checked against the selected
// subcontract: the cut-off for the main contract's measurements (blank for
// today), then per claimed line what was claimed, agreed and measured, the
// findings and the amount at risk, and the totals under it. Reads only.
import { useState } from "react";
import { verifyScApplication, type VerifyReport } from "../../generated/bindings";
import { useSubmit } from "../../lib/useSubmit";
import { DateField } from "../../lib/ui/Field";
import { FormDialog } from "../../lib/ui/FormDialog";
import { figure } from "./subcontractsText";
import { money, rateText } from "../../lib/decimalText";

export function VerifyDialog(props: { subcontractId: number; subcontractRef: string; path: string; onClose: () => void }) {
  const [cutoff, setCutoff] = useState("");
  const [report, setReport] = useState<VerifyReport | null>(null);
  const s = useSubmit();

  const verify = () =>
    void s.run(async () => {
      setReport(null);
      setReport(await verifyScApplication({ subcontractId: props.subcontractId, cutoff: cutoff.trim() || null, path: props.path }));
    });

  return (
    <FormDialog
      title={`Verify application · ${props.subcontractRef}`}
      testId="verify-dialog"
      width={1100}
      action="Verify"
      onSubmit={verify}
      onClose={props.onClose}
      busy={s.busy}
      error={s.error}
      cancel="Close"
    >
      <p className="muted mono" data-testid="verify-path">
        {props.path}
      </p>
      <DateField label="Cut-off (blank for today)" value={cutoff} onChange={setCutoff} autoFocus />
      {report && <VerifyReportView report={report} />}
    </FormDialog>
  );
}

function VerifyReportView({ report }: { report: VerifyReport }) {
  return (
    <div className="sc-verify" data-testid="verify-report">
      <div className="aw-scroll sc-verify-lines">
        <table className="grid" aria-label="Claimed lines">
          <thead>
            <tr>
              <th>Reference</th>
              <th>Description</th>
              <th className="num">Claimed qty</th>
              <th className="num">Claimed rate</th>
              <th className="num">Subcontract qty</th>
              <th className="num">Agreed rate</th>
              <th className="num">Measured</th>
              <th>Findings</th>
              <th className="num">At risk</th>
            </tr>
          </thead>
          <tbody>
            {report.lines.map((l, i) => (
              <tr key={i} data-reference={l.reference}>
                <td className="mono">{l.reference}</td>
                <td>{l.description}</td>
                <td className="num mono">{figure(l.claimedQty)}</td>
                <td className="num mono">{rateText(l.claimedRate)}</td>
                <td className="num mono">{figure(l.lineQty)}</td>
                <td className="num mono">{rateText(l.agreedRate)}</td>
                <td className="num mono">{figure(l.measured)}</td>
                <td className={l.findings.length ? "sc-differs" : undefined}>
                  {l.findings.map((f, j) => (
                    <div key={j}>{f}</div>
                  ))}
                </td>
                <td className="num mono">{money(l.atRisk)}</td>
              </tr>
            ))}
            {report.lines.length === 0 && (
              <tr>
                <td colSpan={9} className="muted">
                  The application claims no lines.
                </td>
              </tr>
            )}
          </tbody>
        </table>
      </div>
      <dl className="sc-verify-totals" data-testid="verify-totals">
        <dt>Cut-off</dt>
        <dd className="mono" data-total="cutoff">
          {report.cutoff}
        </dd>
        <dt>Claimed</dt>
        <dd className="num mono" data-total="claimed">
          {money(report.claimed)}
        </dd>
        <dt>Verified</dt>
        <dd className="num mono" data-total="verified">
          {money(report.verified)}
        </dd>
        <dt>At risk</dt>
        <dd className="num mono" data-total="totalAtRisk">
          {money(report.totalAtRisk)}
        </dd>
        <dt>Findings</dt>
        <dd className="num mono" data-total="findings">
          {report.findings}
        </dd>
      </dl>
    </div>
  );
}
