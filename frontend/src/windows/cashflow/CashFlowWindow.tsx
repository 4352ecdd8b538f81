// Cash flow (gross & net): the open project's planned value turned into the
// money expected month by month under the contract's terms, beside what has
// been certified and paid to date. Read only.
import { useCallback, useMemo } from "react";
import { getCashFlow, type CashFlowRow } from "../../generated/bindings";
import { useProjectVersion } from "../../lib/useProjectVersion";
import { Chart } from "../../lib/ui/Chart";
import { Notice } from "../../lib/ui/Notice";
import { WindowNotices } from "../../lib/ui/Notices";
import type { OpenProject } from "../../lib/shellApi";
import { WindowFrame } from "../../lib/ui/WindowFrame";
import { money } from "../../lib/decimalText";
import { monthsCutText } from "../../lib/monthsCut";
import type { WindowProps } from "../../lib/shellApi";
import "../../lib/ui/periodGrid.css";
import "./cashflow.css";
import { cashFlowChartOption } from "./cashflowChart";
import { Toolbar } from "../../lib/ui/Toolbar";

const COLUMNS: [keyof CashFlowRow, string][] = [
  ["gross", "Gross"],
  ["retention", "Retention"],
  ["recovery", "Recovery"],
  ["net", "Net"],
  ["vat", "VAT"],
  ["advance", "Advance"],
  ["receipts", "Receipts"],
  ["cumGross", "Cum. gross"],
  ["cumReceipts", "Cum. receipts"],
  ["certifiedCum", "Certified to date"],
  ["paidCum", "Paid to date"],
];

export function CashFlowWindow(_props: WindowProps) {
  return (
    <WindowFrame testId="cashflow-window" work="to see its cash flow">
      {(project) => <CashFlow key={project.id} project={project} />}
    </WindowFrame>
  );
}

function CashFlow(props: { project: OpenProject }) {
  const load = useCallback((projectId: number) => getCashFlow({ projectId }), []);
  const view = useProjectVersion(props.project.id, load);
  const cf = view.data;
  const chart = useMemo(() => (cf && cf.rows.length > 0 ? cashFlowChartOption(cf) : null), [cf]);
  return (
    <>
      <Toolbar
        label="Cash flow"
        start={
          cf && (
            <dl className="cf-terms" data-testid="cashflow-terms">
              <dt>Contract</dt>
              <dd className="mono">{money(cf.contract)}</dd>
              <dt>Lag</dt>
              <dd>{cf.lagMonths} months</dd>
              <dt>Retention</dt>
              <dd>{cf.retentionPct} %</dd>
              <dt>Advance</dt>
              <dd>{cf.advancePct} %</dd>
              <dt>VAT</dt>
              <dd>{cf.vatPct} %</dd>
              <dt>Total gross</dt>
              <dd className="mono">{money(cf.totalGross)}</dd>
              <dt>Total receipts</dt>
              <dd className="mono">{money(cf.totalReceipts)}</dd>
            </dl>
          )
        }
        items={[]}
        project={{ code: props.project.code, version: view.version, onRefresh: () => void view.reload().catch(() => undefined) }}
      />
      <WindowNotices notice={view.notice} error={view.error} dialogOpen={false} />
      <Notice tone="warn" testId="months-cut">
        {cf && monthsCutText(cf)}
      </Notice>
      <div className="aw-scroll td-body">
        {cf && cf.rows.length === 0 && <p className="aw-empty">Spread the bills over months in the time distribution to forecast the cash flow.</p>}
        {cf && cf.rows.length > 0 && (
          <table className="grid td-grid cf-grid" tabIndex={0} aria-label="Cash flow" data-testid="cashflow-grid">
            <thead>
              <tr>
                <th className="td-frozen td-label cf-month">Month</th>
                {COLUMNS.map(([key, label]) => (
                  <th key={key} className="num">
                    {label}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {cf.rows.map((r) => (
                <tr key={r.month} data-month={r.month}>
                  <td className="td-frozen td-label cf-month mono">{r.month}</td>
                  {COLUMNS.map(([key]) => (
                    <td key={key} className="num mono" data-col={key}>
                      {money(r[key] as string | null)}
                    </td>
                  ))}
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </div>
      {chart && (
        <div className="td-chart">
          <Chart option={chart} label="Cumulative gross and receipts forecast, with certified and paid to date" testId="cashflow-chart" />
        </div>
      )}
    </>
  );
}
