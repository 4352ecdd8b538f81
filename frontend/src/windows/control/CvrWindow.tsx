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
import { FigureTable, type FigureColumn } from "./FigureTable";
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

type MoneyField = "applied" | "value" | "cost" | "margin" | "budget" | "finalValue" | "costToComplete" | "forecastCost" | "forecastMargin";
const amount = (field: MoneyField) => (row: CvrRow) => money(row[field]);
const percent = (field: "marginPct" | "forecastMarginPct") => (row: CvrRow) => row[field];

// The figures after the label, in the order shown.
const COLUMNS: FigureColumn<CvrRow>[] = [
  { heading: "Applied", field: "applied", text: amount("applied") },
  { heading: "Certified value", field: "value", text: amount("value") },
  { heading: "Cost", field: "cost", text: amount("cost") },
  { heading: "Margin", field: "margin", text: amount("margin") },
  { heading: "Margin %", field: "marginPct", text: percent("marginPct") },
  { heading: "Budget", field: "budget", text: amount("budget") },
  { heading: "Final value", field: "finalValue", text: amount("finalValue") },
  { heading: "Cost to complete", field: "costToComplete", text: amount("costToComplete") },
  { heading: "Forecast cost", field: "forecastCost", text: amount("forecastCost") },
  { heading: "Forecast margin", field: "forecastMargin", text: amount("forecastMargin") },
  { heading: "Forecast margin %", field: "forecastMarginPct", text: percent("forecastMarginPct") },
];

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
          <FigureTable
            testId="cvr-grid"
            label="Cost and value by bill"
            labelHeading="Bill"
            className="ctl-figures"
            columns={COLUMNS}
            rows={cvr.rows}
            total={cvr.total}
          />
        )}
      </div>
    </>
  );
}
