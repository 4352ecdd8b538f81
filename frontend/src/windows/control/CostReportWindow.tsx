// Cost report & CVR: the open project's budget, committed, actual and
// forecast cost to a cut-off, by bill or by cost category; grouped by
// category the budget columns carry nothing and are left out. The CVR opens
// from here for those who may see it.
import { useState } from "react";
import { COST_REPORT_GROUP_VALUES, getCostReport, type CostReportGroup, type CostRow } from "../../generated/bindings";
import { money } from "../../lib/decimalText";
import { COST_REPORT_GROUP_LABELS } from "../../lib/labels";
import { SelectField } from "../../lib/ui/Field";
import { WindowNotices } from "../../lib/ui/Notices";
import { Toolbar } from "../../lib/ui/Toolbar";
import { WindowFrame } from "../../lib/ui/WindowFrame";
import { useShell, type OpenProject, type WindowProps } from "../../lib/shellApi";
import { CutoffField } from "./CutoffField";
import { useCutoffView } from "./useCutoffView";
import "./control.css";

export function CostReportWindow(_props: WindowProps) {
  return (
    <WindowFrame testId="cost-report-window" work="to report its cost">
      {(project) => <CostReport key={project.id} project={project} />}
    </WindowFrame>
  );
}

interface Params {
  cutoff: string;
  group: CostReportGroup;
}

const load = (projectId: number, p: Params) => getCostReport({ projectId, cutoff: p.cutoff || null, group: p.group });

// The figures after the label: [heading, field, shown only with a budget].
const COLUMNS: [string, keyof CostRow, boolean][] = [
  ["Budget", "budget", true],
  ["Committed", "committed", false],
  ["Actual", "actual", false],
  ["Forecast", "forecast", false],
  ["Variance", "variance", true],
  ["Spent %", "spentPct", true],
];

function CostReport(props: { project: OpenProject }) {
  const shell = useShell();
  const [params, setParams] = useState<Params>({ cutoff: "", group: "bill" });
  const view = useCutoffView(props.project.id, params, load);
  const report = view.data;
  const byBill = (report?.group ?? params.group) === "bill";
  const columns = COLUMNS.filter(([, , budgeted]) => byBill || !budgeted);

  return (
    <>
      <Toolbar
        label="Cost report"
        start={
          <>
            <CutoffField applied={params.cutoff} onApply={(cutoff) => setParams((p) => ({ ...p, cutoff }))} />
            <div className="ctl-cutoff">
              <SelectField
                label="Group"
                value={params.group}
                values={COST_REPORT_GROUP_VALUES}
                labels={COST_REPORT_GROUP_LABELS}
                onChange={(group) => setParams((p) => ({ ...p, group }))}
              />
            </div>
          </>
        }
        items={shell.access("cvr") !== "none" ? [{ label: "Open CVR", action: () => shell.openWindow("cvr") }] : []}
        project={{ code: props.project.code, version: view.version, onRefresh: () => void view.reload().catch(() => undefined) }}
      />
      <WindowNotices notice={view.notice} error={view.error} dialogOpen={false} />
      {report && (
        <p className="ctl-source muted">
          Cost to{" "}
          <span className="mono" data-testid="cost-cutoff">
            {report.cutoff}
          </span>
        </p>
      )}
      <div className="aw-scroll">
        {report && (
          <table className="grid" tabIndex={0} aria-label="Cost report" data-testid="cost-grid">
            <thead>
              <tr>
                <th>{byBill ? "Bill" : "Cost category"}</th>
                {columns.map(([heading]) => (
                  <th key={heading} className="num">
                    {heading}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {report.rows.map((r, i) => (
                <Line key={`${i}:${r.label}`} row={r} columns={columns} />
              ))}
            </tbody>
            <tfoot>
              <Line row={report.total} columns={columns} total />
            </tfoot>
          </table>
        )}
      </div>
    </>
  );
}

function Line(props: { row: CostRow; columns: typeof COLUMNS; total?: boolean }) {
  return (
    <tr className={props.total ? "ctl-total" : undefined} data-row={props.row.label}>
      <td className="ctl-label">{props.row.label}</td>
      {props.columns.map(([heading, field]) => (
        <td key={heading} className="num mono" data-field={field}>
          {field === "spentPct" ? (props.row.spentPct ?? "") : money(props.row[field])}
        </td>
      ))}
    </tr>
  );
}
