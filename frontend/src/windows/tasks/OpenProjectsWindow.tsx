// Open projects (consolidated): the bills of every open project side by side
// (original, variations, revised, certified to date and its share), grouped
// by project, then one total line per currency. Read only.
import { consolidatedBoq, type ConsolidatedRow } from "../../generated/bindings";
import { money } from "../../lib/decimalText";
import { useShell, type WindowProps } from "../../lib/shellApi";
import { useAsync } from "../../lib/useAsync";
import { NoProject, WindowFrame } from "../../lib/ui/WindowFrame";
import { WindowNotices } from "../../lib/ui/Notices";
import { Toolbar } from "../../lib/ui/Toolbar";
import { groupByProject } from "./consolidatedModel";
import "./tasks.css";

export function OpenProjectsWindow(_props: WindowProps) {
  const shell = useShell();
  const ids = shell.openProjects.map((p) => p.id);
  return (
    <WindowFrame testId="open-projects-window">
      {ids.length === 0 ? <NoProject>Open one or more projects from Projects (EPS) to see their bills together.</NoProject> : <Consolidated ids={ids} />}
    </WindowFrame>
  );
}

function Figures(props: { row: ConsolidatedRow }) {
  const r = props.row;
  return (
    <>
      <td className="num mono">{money(r.original)}</td>
      <td className="num mono">{money(r.variations)}</td>
      <td className="num mono">{money(r.revised)}</td>
      <td className="num mono">{money(r.certified)}</td>
      <td className="num mono">{r.certifiedPct} %</td>
    </>
  );
}

const HEAD = (
  <>
    <th className="num">Original</th>
    <th className="num">Variations</th>
    <th className="num">Revised</th>
    <th className="num">Certified</th>
    <th className="num">Certified %</th>
  </>
);

function Consolidated(props: { ids: number[] }) {
  const key = props.ids.join(",");
  const view = useAsync(() => consolidatedBoq({ projectIds: props.ids }), key);
  const v = view.value;
  return (
    <>
      <Toolbar
        label="Consolidated BoQ"
        start={<span className="muted">{props.ids.length === 1 ? "1 open project" : `${props.ids.length} open projects`}</span>}
        items={[]}
      />
      <WindowNotices notice={null} error={view.error} dialogOpen={false} />
      {v && (
        <div className="aw-scroll">
          {v.rows.length === 0 ? (
            <p className="aw-empty">The open projects have no bills yet.</p>
          ) : (
            <table className="grid" tabIndex={0} aria-label="Bills" data-testid="consolidated-rows">
              <thead>
                <tr>
                  <th>Bill</th>
                  <th>Currency</th>
                  {HEAD}
                </tr>
              </thead>
              <tbody>
                {groupByProject(v.rows).map((g, gi) => [
                  <tr key={`g${gi}`} className="op-group" data-project={g.project}>
                    <td colSpan={7}>{g.project}</td>
                  </tr>,
                  ...g.rows.map((r, i) => (
                    <tr key={`g${gi}-${i}`} data-bill={`${g.project} ${r.bill}`}>
                      <td>{r.bill}</td>
                      <td>{r.currency}</td>
                      <Figures row={r} />
                    </tr>
                  )),
                ])}
              </tbody>
            </table>
          )}
          <h3 className="op-heading">Totals per currency (amounts in different currencies are never added together).</h3>
          <table className="grid" aria-label="Totals per currency" data-testid="consolidated-totals">
            <thead>
              <tr>
                <th>Currency</th>
                {HEAD}
              </tr>
            </thead>
            <tbody>
              {v.totals.map((t) => (
                <tr key={t.currency} className="op-total" data-currency={t.currency}>
                  <td>{t.currency}</td>
                  <Figures row={t} />
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
    </>
  );
}
