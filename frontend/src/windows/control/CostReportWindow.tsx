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
import { FigureTable, type FigureColumn } from "./FigureTable";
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

const figure = (field: "budget" | "committed" | "actual" | "forecast" | "variance") => (row: CostRow) => money(row[field]);

// The figures after the label; budget, variance and spent % only by bill.
const COLUMNS: (FigureColumn<CostRow> & { budgeted: boolean })[] = [
  { heading: "Budget", field: "budget", text: figure("budget"), budgeted: true },
  { heading: "Committed", field: "committed", text: figure("committed"), budgeted: false },
  { heading: "Actual", field: "actual", text: figure("actual"), budgeted: false },
  { heading: "Forecast", field: "forecast", text: figure("forecast"), budgeted: false },
  { heading: "Variance", field: "variance", text: figure("variance"), budgeted: true },
  { heading: "Spent %", field: "spentPct", text: (row) => row.spentPct ?? "", budgeted: true },
];

function CostReport(props: { project: OpenProject }) {
  const shell = useShell();
  const [params, setParams] = useState<Params>({ cutoff: "", group: "bill" });
  const view = useCutoffView(props.project.id, params, load);
  const report = view.data;
  const byBill = (report?.group ?? params.group) === "bill";
  const columns = COLUMNS.filter((c) => byBill || !c.budgeted);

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
          <FigureTable
            testId="cost-grid"
            label="Cost report"
            labelHeading={byBill ? "Bill" : "Cost category"}
            columns={columns}
            rows={report.rows}
            total={report.total}
          />
        )}
      </div>
    </>
  );
}
