// Valuation basis & milestones: how the open project's items earn their
// value — one row per basis with its explanation, its items and their BoQ
// amount — and the way to the milestones themselves.
import { basisSummary } from "../../generated/bindings";
import { VALUATION_BASIS_LABELS, labelOf } from "../../lib/labels";
import { WindowNotices } from "../../lib/ui/Notices";
import { useProjectVersion } from "../../lib/useProjectVersion";
import { useShell, type OpenProject, type WindowProps } from "../../lib/shellApi";
import { WindowFrame } from "../../lib/ui/WindowFrame";
import { money, sumMoney } from "../../lib/decimalText";
import "./valuation.css";
import { Toolbar } from "../../lib/ui/Toolbar";

export function ValuationBasisWindow(_props: WindowProps) {
  return (
    <WindowFrame testId="valuation-basis-window" work="to see how its items are valued">
      {(project) => <Basis key={project.id} project={project} />}
    </WindowFrame>
  );
}

const load = (projectId: number) => basisSummary({ projectId });

function Basis(props: { project: OpenProject }) {
  const shell = useShell();
  const basis = useProjectVersion(props.project.id, load);
  return (
    <>
      <Toolbar
        label="Valuation basis"
        items={[{ label: "Milestone payment application…", action: () => shell.openWindow("milestone_payments") }]}
        project={{ code: props.project.code, version: basis.version, onRefresh: () => void basis.reload().catch(() => undefined) }}
      />
      <WindowNotices notice={null} error={basis.error} dialogOpen={false} />
      <div className="aw-scroll ipa-body">
        {basis.data && (
          <table className="grid" aria-label="Valuation basis" data-testid="basis-rows">
            <thead>
              <tr>
                <th>Basis</th>
                <th>How it is valued</th>
                <th className="num">Items</th>
                <th className="num">BoQ amount</th>
              </tr>
            </thead>
            <tbody>
              {basis.data.map((r) => (
                <tr key={r.key} data-basis={r.key}>
                  <td>{labelOf(VALUATION_BASIS_LABELS, r.key)}</td>
                  <td className="wrap">{r.explanation}</td>
                  <td className="num">{r.items}</td>
                  <td className="num mono">{money(r.amount)}</td>
                </tr>
              ))}
            </tbody>
            <tfoot>
              <tr data-testid="basis-total">
                <td colSpan={2}>Total</td>
                <td className="num">{basis.data.reduce((n, r) => n + r.items, 0)}</td>
                <td className="num mono">{money(sumMoney(basis.data.map((r) => r.amount)))}</td>
              </tr>
            </tfoot>
          </table>
        )}
      </div>
    </>
  );
}
