// Expenses (actual cost): the open project's expenses by date, each booked to
// a cost category and optionally to a BoQ item, added, edited and deleted
// under the project's version lock.
import { WindowFrame } from "../../lib/ui/WindowFrame";
import { useEffect, useState } from "react";
import { costCategories, deleteExpense, listExpenses, type CostCategory, type ExpenseRow } from "../../generated/bindings";
import { itemRefOf, useItemChoices } from "../../lib/itemChoices";
import { listKeyHandler } from "../../lib/listKeys";
import { labelOf, EXPENSE_STATUS_LABELS } from "../../lib/labels";
import { useProjectVersion } from "../../lib/useProjectVersion";
import { latestOf } from "../../lib/useTypedForm";
import { WindowNotices } from "../../lib/ui/Notices";
import { readOnlyReason, useShell, useWindowShown, type OpenProject, type WindowProps } from "../../lib/shellApi";
import { money, sumMoney } from "../../lib/decimalText";
import { totalOfEntered } from "./expenseForm";
import { ConfirmChange } from "../../lib/ui/ConfirmDialog";
import { ExpenseDialog } from "./ExpenseDialog";
import { Toolbar } from "../../lib/ui/Toolbar";

type Open = { kind: "new" } | { kind: "edit"; expense: ExpenseRow } | { kind: "delete"; expense: ExpenseRow } | null;

export function ExpensesWindow(_props: WindowProps) {
  return (
    <WindowFrame testId="expenses-window" work="to record its expenses">
      {(project) => <Expenses key={project.id} project={project} />}
    </WindowFrame>
  );
}

const load = (projectId: number) => listExpenses({ projectId });

function Expenses(props: { project: OpenProject }) {
  const shell = useShell();
  const canWrite = shell.canWrite("expenses");
  const list = useProjectVersion(props.project.id, load);
  const [categories, setCategories] = useState<CostCategory[]>([]);
  const items = useItemChoices(props.project.id, "expenses");
  const [selectedId, setSelectedId] = useState<number | null>(null);
  const [open, setOpen] = useState<Open>(null);

  // Read again on coming back from another window, where either may have changed.
  const { returns } = useWindowShown();
  useEffect(() => {
    costCategories({ projectId: props.project.id })
      .then(setCategories)
      .catch(() => setCategories([]));
  }, [props.project.id, returns]);

  const rows = list.data ?? [];
  const index = rows.findIndex((r) => r.id === selectedId);
  const selected = index >= 0 ? rows[index] : null;
  const categoryName = (key: string) => categories.find((c) => c.key === key)?.name ?? key;

  const onKeyDown = listKeyHandler(
    rows,
    index,
    (r) => setSelectedId(r.id),
    // A reader opens an expense to read it.
    canWrite
      ? { enter: (expense) => setOpen({ kind: "edit", expense }), remove: (expense) => setOpen({ kind: "delete", expense }) }
      : { enter: (expense) => setOpen({ kind: "edit", expense }) },
  );

  return (
    <>
      <Toolbar
        label="Expense actions"
        items={
          canWrite
            ? [
                { label: "New expense", tone: "primary", disabled: !list.data || categories.length === 0, action: () => setOpen({ kind: "new" }) },
                { label: "Edit expense", disabled: !selected, action: () => selected && setOpen({ kind: "edit", expense: selected }) },
                { label: "Delete expense", disabled: !selected, action: () => selected && setOpen({ kind: "delete", expense: selected }) },
              ]
            : []
        }
        project={{ code: props.project.code, version: list.version, onRefresh: () => void list.reload().catch(() => undefined) }}
      />
      <WindowNotices notice={list.notice} error={list.error} dialogOpen={open !== null} />
      <div className="aw-scroll">
        {list.data && items && rows.length > 0 && (
          <table className="grid" tabIndex={0} onKeyDown={onKeyDown} aria-label="Expenses" data-testid="expense-list">
            <thead>
              <tr>
                <th>Date</th>
                <th>Category</th>
                <th>Description</th>
                <th>Vendor</th>
                <th>Doc ref</th>
                <th>Item</th>
                <th className="num">Budget</th>
                <th className="num">Actual</th>
                <th className="num">Remaining</th>
                <th>Status</th>
              </tr>
            </thead>
            <tbody>
              {rows.map((r) => (
                <tr
                  key={r.id}
                  data-expense={r.description}
                  aria-selected={r.id === selectedId}
                  onClick={() => setSelectedId(r.id)}
                  onDoubleClick={() => setOpen({ kind: "edit", expense: r })}
                >
                  <td className="mono">{r.date}</td>
                  <td>{categoryName(r.costCategory)}</td>
                  <td className="wrap">{r.description}</td>
                  <td className="wrap">{r.vendor}</td>
                  <td className="mono">{r.docRef}</td>
                  <td className="mono">{itemRefOf(items, r.itemId)}</td>
                  <td className="num mono">{money(r.budget)}</td>
                  <td className="num mono">{money(r.actual)}</td>
                  <td className="num mono">{money(r.remaining)}</td>
                  <td>{labelOf(EXPENSE_STATUS_LABELS, r.status)}</td>
                </tr>
              ))}
            </tbody>
            <tfoot>
              <tr data-testid="expense-total">
                <td colSpan={6}>Total</td>
                <td className="num mono">{money(totalOfEntered(rows.map((r) => r.budget)))}</td>
                <td className="num mono">{money(sumMoney(rows.map((r) => r.actual)))}</td>
                <td className="num mono">{money(totalOfEntered(rows.map((r) => r.remaining)))}</td>
                <td />
              </tr>
            </tfoot>
          </table>
        )}
        {list.data && rows.length === 0 && (
          <p className="aw-empty">{canWrite ? "No expenses yet. Record the first one with New expense." : "This project has no expenses yet."}</p>
        )}
      </div>

      {(open?.kind === "new" || open?.kind === "edit") && (
        <ExpenseDialog
          projectId={props.project.id}
          expense={open.kind === "edit" ? latestOf(rows, open.expense) : null}
          categories={categories}
          items={items}
          change={list.change}
          notice={list.notice}
          readOnly={readOnlyReason(shell, "expenses")}
          onSaved={(id) => {
            setSelectedId(id);
            setOpen(null);
          }}
          onClose={() => setOpen(null)}
        />
      )}
      {open?.kind === "delete" && (
        <ConfirmChange
          title="Delete expense"
          text={`Delete the expense of ${open.expense.date} – ${open.expense.description || categoryName(open.expense.costCategory)}?`}
          action="Delete expense"
          change={list.change}
          run={(version) => deleteExpense({ id: open.expense.id ?? 0, version })}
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
