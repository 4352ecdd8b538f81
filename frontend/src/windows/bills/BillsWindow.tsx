// Bills / CBS: the open project's bills in their order, each with its kind,
// valuation basis and numbering rule. Bills are made, edited, moved and
// deleted here under the project's version lock; their items live in the BoQ.
import { WindowFrame } from "../../lib/ui/WindowFrame";
import { useState } from "react";
import { countBillLinks, deleteBill, loadBoq, moveBill, type BillRow, type BoqView } from "../../generated/bindings";
import { listKeyHandler } from "../../lib/listKeys";
import { labelOf, VALUATION_BASIS_LABELS } from "../../lib/labels";
import { money, sumMoney } from "../../lib/decimalText";
import { changeValue } from "../../lib/projectVersion";
import { useProjectVersion } from "../../lib/useProjectVersion";
import { useSubmit } from "../../lib/useSubmit";
import { Icon } from "../../lib/ui/icons";
import { WindowNotices } from "../../lib/ui/Notices";
import { useShell, type OpenProject, type WindowProps } from "../../lib/shellApi";
import { ConfirmChange } from "../../lib/ui/ConfirmDialog";
import { BillDialog } from "./BillDialog";
import { billLinksText, kindLabel, ruleSummary } from "./billForm";
import "./bills.css";
import { Toolbar } from "../../lib/ui/Toolbar";

type Open = { kind: "new" } | { kind: "edit"; id: number } | { kind: "delete"; bill: BillRow; links: string | null } | null;

export function BillsWindow(_props: WindowProps) {
  return (
    <WindowFrame testId="bills-window" work="to work on its bills">
      {(project) => <BillList key={project.id} project={project} />}
    </WindowFrame>
  );
}

const loadView = (projectId: number) => loadBoq({ projectId });
const versionOfView = (v: BoqView) => v.version;

function BillList(props: { project: OpenProject }) {
  const shell = useShell();
  const canWrite = shell.canWrite("bills");
  const boq = useProjectVersion(props.project.id, loadView, versionOfView);
  const [selectedId, setSelectedId] = useState<number | null>(null);
  const [open, setOpen] = useState<Open>(null);
  const moving = useSubmit();

  const bills = boq.data?.bills ?? [];
  const index = bills.findIndex((b) => b.id === selectedId);
  const selected = index >= 0 ? bills[index] : null;
  const editing = open?.kind === "edit" ? (bills.find((b) => b.id === open.id) ?? null) : null;

  // The question names the variations that hold the bill; without the count
  // it still asks.
  const askDelete = (bill: BillRow) => {
    void countBillLinks({ billId: bill.id }).then(
      (links) => setOpen({ kind: "delete", bill, links: billLinksText(links) }),
      () => setOpen({ kind: "delete", bill, links: null }),
    );
  };

  const move = async (direction: -1 | 1) => {
    if (!selected) return;
    await moving.run(async () => changeValue(await boq.change((version) => moveBill({ billId: selected.id, version, direction }))));
  };

  const onKeyDown = listKeyHandler(
    bills,
    index,
    (b) => setSelectedId(b.id),
    canWrite ? { enter: (b) => setOpen({ kind: "edit", id: b.id }), remove: askDelete } : {},
  );

  const saved = (before: BillRow[]) => (view: BoqView) => {
    const made = view.bills.find((b) => !before.some((o) => o.id === b.id));
    if (made) setSelectedId(made.id);
    setOpen(null);
  };

  return (
    <>
      <Toolbar
        label="Bill actions"
        items={
          canWrite
            ? [
                { label: "New bill", tone: "primary", disabled: !boq.data, action: () => setOpen({ kind: "new" }) },
                { label: "Edit bill", disabled: !selected, action: () => selected && setOpen({ kind: "edit", id: selected.id }) },
                { label: "Move up", disabled: !selected || moving.busy || index === 0, action: () => void move(-1) },
                { label: "Move down", disabled: !selected || moving.busy || index === bills.length - 1, action: () => void move(1) },
                { label: "Delete bill", disabled: !selected, action: () => selected && askDelete(selected) },
              ]
            : []
        }
        end={
          <>
            <span className="muted bills-project">
              <span className="mono">{props.project.code}</span>
              {boq.version !== null && ` · version ${boq.version}`}
            </span>
            <button type="button" className="btn btn-quiet" onClick={() => void boq.reload().catch(() => undefined)} title="Refresh">
              <Icon name="refresh" size={14} /> Refresh
            </button>
          </>
        }
      />
      <WindowNotices notice={boq.notice} error={moving.error ?? boq.error} dialogOpen={open !== null} />
      <div className="aw-scroll">
        {boq.data && bills.length > 0 && (
          <table className="grid" tabIndex={0} onKeyDown={onKeyDown} aria-label="Bills" data-testid="bill-list">
            <thead>
              <tr>
                <th>Bill</th>
                <th>Name</th>
                <th>Kind</th>
                <th>Valuation basis</th>
                <th>Method of measurement</th>
                <th className="num">Items</th>
                <th className="num">Amount ({boq.data.currency})</th>
                <th>Numbering rule</th>
              </tr>
            </thead>
            <tbody>
              {bills.map((b) => (
                <tr
                  key={b.id}
                  aria-selected={b.id === selectedId}
                  data-bill={b.no}
                  title={b.notes || undefined}
                  onClick={() => setSelectedId(b.id)}
                  onDoubleClick={() => canWrite && setOpen({ kind: "edit", id: b.id })}
                >
                  <td className="mono">{b.no}</td>
                  <td>{b.name}</td>
                  <td>{kindLabel(b.kind)}</td>
                  <td>{b.pay ? labelOf(VALUATION_BASIS_LABELS, b.pay) : "—"}</td>
                  <td className="wrap">{b.methodOfMeasurement || "—"}</td>
                  <td className="num">{b.items}</td>
                  <td className="num mono">{money(b.amount)}</td>
                  <td className="muted" data-testid="bill-rule">
                    {ruleSummary(b.rule)}
                  </td>
                </tr>
              ))}
            </tbody>
            <tfoot>
              <tr data-testid="bills-total">
                <td colSpan={5}>Total</td>
                <td className="num">{bills.reduce((n, b) => n + b.items, 0)}</td>
                <td className="num mono">{money(sumMoney(bills.map((b) => b.amount)))}</td>
                <td />
              </tr>
            </tfoot>
          </table>
        )}
        {boq.data && bills.length === 0 && (
          <p className="aw-empty">{canWrite ? "No bills yet. Make the first one with New bill." : "This project has no bills yet."}</p>
        )}
      </div>

      {(open?.kind === "new" || (open?.kind === "edit" && editing)) && (
        <BillDialog
          projectId={props.project.id}
          bill={open.kind === "edit" ? editing : null}
          change={boq.change}
          notice={boq.notice}
          version={boq.version}
          onSaved={saved(bills)}
          onClose={() => setOpen(null)}
        />
      )}
      {open?.kind === "delete" && (
        <ConfirmChange
          title="Delete bill"
          text={`Delete the bill ${open.bill.no} – ${open.bill.name}? Only an empty bill can be deleted.${open.links ? ` ${open.links}` : ""}`}
          action="Delete bill"
          change={boq.change}
          run={(version) => deleteBill({ billId: open.bill.id, version })}
          onDone={() => {
            setOpen(null);
            setSelectedId(null);
          }}
          onClose={() => setOpen(null)}
        />
      )}
    </>
  );
}
