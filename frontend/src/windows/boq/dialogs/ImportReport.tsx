// Findings of a reading step, in the two forms the front end shows them: the
// import preview's report list and the reading reports' table.
import type { ImportFinding } from "../../../generated/bindings";
import { FINDING_SEVERITY_LABELS, labelOf } from "../../../lib/labels";
import "./dialogs.css";

// The workbook reader marks what needs checking with "warning".
export function ImportReport(props: { findings: ImportFinding[] }) {
  if (props.findings.length === 0)
    return (
      <p className="muted" data-testid="import-report">
        No findings.
      </p>
    );
  return (
    <ul className="bd-report" data-testid="import-report">
      {props.findings.map((f, i) => (
        <li key={i} className={f.severity === "warning" ? "bd-warning" : undefined}>
          {`${f.area}: ${f.text} ${f.fix}`}
        </li>
      ))}
    </ul>
  );
}

const SEVERITY_CLASS: Record<string, string> = { bad: "bd-sev-bad", warn: "bd-sev-warn", info: "bd-sev-info" };

export function FindingsTable(props: { findings: ImportFinding[] }) {
  if (props.findings.length === 0) return <p className="muted">No findings.</p>;
  return (
    <div className="bd-table-wrap">
      <table className="grid" data-testid="findings-table">
        <thead>
          <tr>
            <th></th>
            <th>Area</th>
            <th>Finding</th>
            <th>Fix</th>
          </tr>
        </thead>
        <tbody>
          {props.findings.map((f, i) => (
            <tr key={i}>
              <td className={SEVERITY_CLASS[f.severity]}>{labelOf(FINDING_SEVERITY_LABELS, f.severity)}</td>
              <td>{f.area}</td>
              <td className="wrap">{f.text}</td>
              <td className="wrap">{f.fix}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
