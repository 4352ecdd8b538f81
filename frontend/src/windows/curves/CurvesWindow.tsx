// Curves & earned value: the open project's planned value against the value
// certified, the actual cost and the payments received, month by month, with
// the indices and the forecast at completion read at the current month.
// Writers store a month's figures as period performance; the table marks the
// months stored.
import { useCallback, useMemo, useState } from "react";
import { getEarnedValue, storePeriodPerformance, type EvView } from "../../generated/bindings";
import { changeValue, type ChangeOutcome } from "../../lib/projectVersion";
import { useProjectVersion } from "../../lib/useProjectVersion";
import { useSubmit } from "../../lib/useSubmit";
import { Chart } from "../../lib/ui/Chart";
import { SelectField } from "../../lib/ui/Field";
import { FormDialog } from "../../lib/ui/FormDialog";
import { Notice } from "../../lib/ui/Notice";
import { WindowNotices } from "../../lib/ui/Notices";
import { useShell, type OpenProject, type WindowProps } from "../../lib/shellApi";
import { WindowFrame } from "../../lib/ui/WindowFrame";
import { money } from "../../lib/decimalText";
import { evChartOption } from "./curvesChart";
import "../../lib/ui/periodGrid.css";
import "./curves.css";
import { Toolbar } from "../../lib/ui/Toolbar";

export function CurvesWindow(_props: WindowProps) {
  return (
    <WindowFrame testId="curves-window" work="to see its earned value">
      {(project) => <EarnedValue key={project.id} project={project} />}
    </WindowFrame>
  );
}

function EarnedValue(props: { project: OpenProject }) {
  const shell = useShell();
  const canWrite = shell.canWrite("curves");
  const load = useCallback((projectId: number) => getEarnedValue({ projectId }), []);
  const view = useProjectVersion(props.project.id, load);
  const [storing, setStoring] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  const ev = view.data;
  const chart = useMemo(() => (ev && ev.rows.length > 0 ? evChartOption(ev) : null), [ev]);
  const projectId = props.project.id;

  return (
    <>
      <Toolbar
        label="Earned value"
        items={canWrite ? [{ label: "Store period performance…", disabled: !ev || ev.rows.length === 0, action: () => setStoring(true) }] : []}
        project={{ code: props.project.code, version: view.version, onRefresh: () => void view.reload().catch(() => undefined) }}
      />
      <WindowNotices notice={view.notice} error={view.error} dialogOpen={storing} />
      <Notice tone="info" testId="curves-message">
        {message}
      </Notice>
      {ev && <Cards view={ev} />}
      <div className="aw-scroll td-body">
        {ev && ev.rows.length === 0 && (
          <p className="aw-empty">Spread the bills over months in the time distribution, or certify an application, to see earned value.</p>
        )}
        {ev && ev.rows.length > 0 && (
          <table className="grid td-grid" tabIndex={0} aria-label="Earned value by month" data-testid="ev-grid">
            <thead>
              <tr>
                <th className="td-frozen td-label">Month</th>
                <th className="num">Planned value</th>
                <th className="num">Earned value</th>
                <th className="num">Actual cost</th>
                <th className="num">Paid to date</th>
                <th className="num">SPI</th>
                <th className="num">CPI</th>
                <th>Stored</th>
              </tr>
            </thead>
            <tbody>
              {ev.rows.map((r) => (
                <tr key={r.month} data-month={r.month} aria-current={r.month === ev.atMonth ? "true" : undefined}>
                  <td className="td-frozen td-label mono">{r.month}</td>
                  <td className="num mono">{money(r.pv)}</td>
                  <td className="num mono">{money(r.ev)}</td>
                  <td className="num mono">{money(r.ac)}</td>
                  <td className="num mono">{money(r.paid)}</td>
                  <td className="num mono">{r.spi}</td>
                  <td className="num mono">{r.cpi}</td>
                  <td data-testid="row-stored" title={r.stored ? "Stored as period performance" : undefined}>
                    {r.stored ? "✓" : ""}
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </div>
      {chart && (
        <div className="td-chart">
          <Chart option={chart} label="Planned value, earned value, actual cost and paid to date by month" testId="curves-chart" />
        </div>
      )}
      {storing && ev && (
        <StoreDialog
          view={ev}
          notice={view.notice}
          onClose={() => setStoring(false)}
          store={(month) => view.change((version) => storePeriodPerformance({ projectId, version, month }))}
          onStored={(month) => setMessage(`The figures of ${month} are stored.`)}
        />
      )}
    </>
  );
}

function Cards(props: { view: EvView }) {
  const v = props.view;
  const cards: [string, string, string][] = [
    ["BAC", money(v.bac), "ev-bac"],
    ["EAC", money(v.eac), "ev-eac"],
    ["TCPI", v.tcpi, "ev-tcpi"],
    ["VAC", money(v.vac), "ev-vac"],
    ["At month", v.atMonth ?? "—", "ev-at-month"],
    ["SPI", v.spi || "—", "ev-spi"],
    ["CPI", v.cpi || "—", "ev-cpi"],
  ];
  return (
    <dl className="ev-cards" data-testid="ev-cards">
      {cards.map(([label, value, testId]) => (
        <div key={label} className="ev-card">
          <dt>{label}</dt>
          <dd className="mono" data-testid={testId}>
            {value}
          </dd>
        </div>
      ))}
    </dl>
  );
}

function StoreDialog(props: {
  view: EvView;
  notice: string | null;
  onClose: () => void;
  store: (month: string) => Promise<ChangeOutcome<null>>;
  onStored: (month: string) => void;
}) {
  const months = props.view.rows.map((r) => r.month);
  const labels = Object.fromEntries(months.map((m) => [m, m])) as Record<string, string>;
  const [month, setMonth] = useState(props.view.atMonth ?? months[months.length - 1] ?? "");
  const s = useSubmit({ leaves: true });
  const submit = () =>
    void s.run(async () => {
      changeValue(await props.store(month));
      props.onStored(month);
      props.onClose();
    });
  return (
    <FormDialog
      title="Store period performance"
      testId="store-dialog"
      width={380}
      action="Store"
      busy={s.busy}
      notice={props.notice}
      error={s.error}
      onSubmit={submit}
      onClose={props.onClose}
    >
      <SelectField label="Month" value={month} values={months} labels={labels} onChange={setMonth} />
    </FormDialog>
  );
}
