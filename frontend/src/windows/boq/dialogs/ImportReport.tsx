// Findings of a reading step as the import preview's report list.
import type { ImportFinding } from "../../../generated/bindings";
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
