// CVR – cost & value: the open project's value certified against its actual
// cost to a cut-off, bill by bill, with the costs booked to no BoQ item and
// the forecast at completion; the total row reads bold.
import { useState } from "react";
import { getCvr, type CvrRow } from "../../generated/bindings";
import { money } from "../../lib/decimalText";
import { WindowNotices } from "../../lib/ui/Notices";
import { Toolbar } from "../../lib/ui/Toolbar";
import { WindowFrame } from "../../lib/ui/WindowFrame";
import type { OpenProject, WindowProps } from "../../lib/shellApi";
import { CutoffField } from "./CutoffField";
import { useCutoffView } from "./useCutoffView";
import "./control.css";

export function CvrWindow(_props: WindowProps) {
  return (
    <WindowFrame testId="cvr-window" work="to reconcile its cost and value">
      {(project) => <Cvr key={project.id} project={project} />}
    </WindowFrame>
  );
}

const load = (projectId: number, cutoff: string) => getCvr({ projectId, cutoff: cutoff || null });

// The figures after the label, in the order shown: [heading, field].
const COLUMNS: [string, keyof CvrRow][] = [
  ["Applied", "applied"],
  ["Certified value", "value"],
  ["Cost", "cost"],
  ["Margin", "margin"],
  ["Margin %", "marginPct"],
  ["Budget", "budget"],
  ["Final value", "finalValue"],
  ["Cost to complete", "costToComplete"],
  ["Forecast cost", "forecastCost"],
  ["Forecast margin", "forecastMargin"],
  ["Forecast margin %", "forecastMarginPct"],
];

function cell(row: CvrRow, field: keyof CvrRow): string {
  const v = row[field];
  if (v === null || typeof v === "number") return "";
  return field === "marginPct" || field === "forecastMarginPct" ? v : money(v);
}

function Cvr(props: { project: OpenProject }) {
  const [cutoff, setCutoff] = useState("");
  const view = useCutoffView(props.project.id, cutoff, load);
  const cvr = view.data;

  return (
    <>
      <Toolbar
        label="CVR"
        start={<CutoffField applied={cutoff} onApply={setCutoff} />}
        items={[]}
        project={{ code: props.project.code, version: view.version, onRefresh: () => void view.reload().catch(() => undefined) }}
      />
      <WindowNotices notice={view.notice} error={view.error} dialogOpen={false} />
      {cvr && (
        <p className="ctl-source muted" data-testid="cvr-source">
          {cvr.valueSource ? `Value from ${cvr.valueSource}` : "No certificate up to this cut-off"}
          {" · "}
          <span className="mono" data-testid="cvr-cutoff">
            {cvr.cutoff}
          </span>
        </p>
      )}
      <div className="aw-scroll">
        {cvr && (
          <table className="grid ctl-figures" tabIndex={0} aria-label="Cost and value by bill" data-testid="cvr-grid">
            <thead>
              <tr>
                <th>Bill</th>
                {COLUMNS.map(([heading]) => (
                  <th key={heading} className="num">
                    {heading}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {cvr.rows.map((r) => (
                <Line key={r.billId ?? "unallocated"} row={r} />
              ))}
            </tbody>
            <tfoot>
              <Line row={cvr.total} total />
            </tfoot>
          </table>
        )}
      </div>
    </>
  );
}

function Line(props: { row: CvrRow; total?: boolean }) {
  return (
    <tr className={props.total ? "ctl-total" : undefined} data-row={props.row.label}>
      <td className="ctl-label">{props.row.label}</td>
      {COLUMNS.map(([heading, field]) => (
        <td key={heading} className="num mono" data-field={field}>
          {cell(props.row, field)}
        </td>
      ))}
    </tr>
  );
}
