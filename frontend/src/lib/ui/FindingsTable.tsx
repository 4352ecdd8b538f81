// The findings of a reading report (a takeover, a project started from its
// documents) as a table: severity, where, what and how to fix it.
import type { ImportFinding } from "../../generated/bindings";
import { FINDING_SEVERITY_LABELS, labelOf } from "../labels";
import "./findings.css";

const SEVERITY_CLASS: Record<string, string> = { bad: "ft-sev-bad", warn: "ft-sev-warn", warning: "ft-sev-warn", info: "ft-sev-info" };

export function FindingsTable(props: { findings: ImportFinding[] }) {
  if (props.findings.length === 0) return <p className="muted">No findings.</p>;
  return (
    <div className="ft-wrap">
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
