// PS, schedule works & cost plus: the statement of the open project's
// provisional and prime-cost sums at a cut-off date, and the instructions
// issued against the chosen sum. Sums whose instructions run over the
// allowance, or whose certificate runs over the instructions, are marked.
import { useCallback, useEffect, useRef, useState } from "react";
import { deleteInstruction, listInstructions, listSums, type Instruction, type SumRow } from "../../generated/bindings";
import { listKeyHandler } from "../../lib/listKeys";
import { latestOf } from "../../lib/useTypedForm";
import { labelOf, SUM_KIND_LABELS } from "../../lib/labels";
import { DateField } from "../../lib/ui/Field";
import { WindowNotices } from "../../lib/ui/Notices";
import { useProjectVersion } from "../../lib/useProjectVersion";
import { useShell, type OpenProject, type WindowProps } from "../../lib/shellApi";
import { WindowFrame } from "../../lib/ui/WindowFrame";
import { ConfirmChange } from "../../lib/ui/ConfirmDialog";
import { InstructionDialog } from "./InstructionDialog";
import { amount, sumRef } from "./sumForms";
import { sumMoney } from "../../lib/decimalText";
import "./sums.css";
import { Toolbar } from "../../lib/ui/Toolbar";

export function SumsWindow(_props: WindowProps) {
  return (
    <WindowFrame testId="sums-window" work="to work on its sums">
      {(project) => <SumStatement key={project.id} project={project} />}
    </WindowFrame>
  );
}

interface SumsView {
  sums: SumRow[];
  instructions: Instruction[];
}

type Open = { kind: "new" } | { kind: "edit"; instruction: Instruction } | { kind: "delete"; instruction: Instruction } | null;

function SumStatement(props: { project: OpenProject }) {
  const shell = useShell();
  const canWrite = shell.canWrite("ps_sums");
  const [cutoff, setCutoff] = useState("");
  const cutoffRef = useRef(cutoff);
  cutoffRef.current = cutoff;
  const load = useCallback(async (projectId: number): Promise<SumsView> => {
    const [sums, instructions] = await Promise.all([listSums({ projectId, cutoff: cutoffRef.current || null }), listInstructions({ projectId })]);
    return { sums, instructions };
  }, []);
  const view = useProjectVersion(props.project.id, load);
  const [selectedId, setSelectedId] = useState<number | null>(null);
  const [instructionId, setInstructionId] = useState<number | null>(null);
  const [open, setOpen] = useState<Open>(null);

  // A new cut-off states the sums again; the first load is the hook's own.
  const first = useRef(true);
  const reload = view.reload;
  useEffect(() => {
    if (first.current) {
      first.current = false;
      return;
    }
    reload().catch(() => undefined);
  }, [cutoff, reload]);

  const sums = view.data?.sums ?? [];
  const index = sums.findIndex((s) => s.itemId === selectedId);
  const selected = index >= 0 ? sums[index] : null;
  const instructions = selected ? (view.data?.instructions ?? []).filter((i) => i.itemId === selected.itemId) : [];
  const chosen = instructions.find((i) => i.id === instructionId) ?? null;

  const onKeyDown = listKeyHandler(sums, index, (s) => setSelectedId(s.itemId));

  return (
    <>
      <Toolbar
        label="Statement"
        start={
          <>
            <div className="sums-cutoff">
              <DateField label="Cut-off date" value={cutoff} onChange={setCutoff} title="Empty means today" />
            </div>
            <span className="muted">{cutoff === "" ? "Statement at today's date" : ""}</span>
          </>
        }
        items={[]}
        project={{ code: props.project.code, version: view.version, onRefresh: () => void view.reload().catch(() => undefined) }}
      />
      <WindowNotices notice={view.notice} error={view.error} dialogOpen={open !== null} />
      <div className="aw-scroll sums-body">
        {view.data && sums.length === 0 && <p className="aw-empty">This project has no provisional or prime-cost sums.</p>}
        {sums.length > 0 && (
          <table className="grid" tabIndex={0} onKeyDown={onKeyDown} aria-label="Sums" data-testid="sum-list">
            <thead>
              <tr>
                <th>Ref.</th>
                <th>Description</th>
                <th>Bill</th>
                <th>Kind</th>
                <th className="num">Allowance</th>
                <th className="num">Instructed</th>
                <th className="num">Balance</th>
                <th className="num">Certified</th>
                <th className="num">Adjustment</th>
                <th className="num">Instructions</th>
              </tr>
            </thead>
            <tbody>
              {sums.map((s) => (
                <tr
                  key={s.itemId}
                  aria-selected={s.itemId === selectedId}
                  data-sum={s.ref}
                  data-check={s.check ? "true" : "false"}
                  className={s.check ? "sum-check" : undefined}
                  title={s.check ? "Instructed above the allowance, or certified above what was instructed" : undefined}
                  onClick={() => setSelectedId(s.itemId)}
                >
                  <td className="mono">
                    {s.check && (
                      <span className="sum-flag" aria-label="Check">
                        !
                      </span>
                    )}
                    {sumRef(s)}
                  </td>
                  <td className="wrap">{s.description}</td>
                  <td>{s.bill}</td>
                  <td>{labelOf(SUM_KIND_LABELS, s.kind)}</td>
                  <td className="num mono">{amount(s.allowance)}</td>
                  <td className="num mono" data-testid="sum-instructed">
                    {amount(s.instructed)}
                  </td>
                  <td className="num mono" data-testid="sum-balance">
                    {amount(s.balance)}
                  </td>
                  <td className="num mono">{amount(s.certified)}</td>
                  <td className="num mono">{amount(s.adjustment)}</td>
                  <td className="num" data-testid="sum-count">
                    {s.instructions}
                  </td>
                </tr>
              ))}
            </tbody>
            <tfoot>
              <tr data-testid="sum-total">
                <td colSpan={4}>Total</td>
                {(["allowance", "instructed", "balance", "certified", "adjustment"] as const).map((k) => (
                  <td key={k} className="num mono">
                    {amount(sumMoney(sums.map((s) => s[k])))}
                  </td>
                ))}
                <td className="num">{sums.reduce((n, s) => n + s.instructions, 0)}</td>
              </tr>
            </tfoot>
          </table>
        )}
        {view.data && sums.length > 0 && (
          <section className="sums-instructions" aria-label="Instructions">
            <Toolbar
              label="Instruction actions"
              start={<h3 className="sums-heading">{selected ? `Instructions – ${sumRef(selected)}` : "Instructions – choose a sum above"}</h3>}
              itemsAtEnd
              items={
                canWrite
                  ? [
                      { label: "New instruction", tone: "primary", action: () => setOpen({ kind: "new" }) },
                      { label: "Edit instruction", disabled: !chosen, action: () => chosen && setOpen({ kind: "edit", instruction: chosen }) },
                      { label: "Delete instruction", disabled: !chosen, action: () => chosen && setOpen({ kind: "delete", instruction: chosen }) },
                    ]
                  : []
              }
            />
            {selected && instructions.length === 0 && <p className="aw-empty">No instructions against this sum.</p>}
            {instructions.length > 0 && (
              <table className="grid" aria-label="Instructions of the sum" data-testid="instruction-list">
                <thead>
                  <tr>
                    <th>Ref.</th>
                    <th>Date</th>
                    <th>Description</th>
                    <th className="num">Amount</th>
                    <th className="num">Qty</th>
                  </tr>
                </thead>
                <tbody>
                  {instructions.map((i) => (
                    <tr
                      key={i.id ?? i.ref}
                      aria-selected={i.id === instructionId}
                      data-instruction={i.ref}
                      onClick={() => setInstructionId(i.id)}
                      onDoubleClick={() => canWrite && setOpen({ kind: "edit", instruction: i })}
                    >
                      <td className="mono">{i.ref}</td>
                      <td className="mono">{i.date}</td>
                      <td className="wrap">{i.description}</td>
                      <td className="num mono">{amount(i.amount)}</td>
                      <td className="num mono">{amount(i.qty)}</td>
                    </tr>
                  ))}
                </tbody>
              </table>
            )}
          </section>
        )}
      </div>

      {(open?.kind === "new" || open?.kind === "edit") && (
        <InstructionDialog
          projectId={props.project.id}
          sums={sums}
          instruction={open.kind === "edit" ? latestOf(view.data?.instructions, open.instruction) : null}
          defaultItemId={selected && !selected.deleted ? selected.itemId : null}
          change={view.change}
          notice={view.notice}
          version={view.version}
          onSaved={(id, itemId) => {
            setSelectedId(itemId);
            setInstructionId(id);
            setOpen(null);
          }}
          onClose={() => setOpen(null)}
        />
      )}
      {open?.kind === "delete" && (
        <ConfirmChange
          title="Delete instruction"
          text={`Delete the instruction ${open.instruction.ref}?`}
          action="Delete instruction"
          change={view.change}
          run={(version) => deleteInstruction({ id: open.instruction.id ?? 0, version })}
          onDone={() => {
            setOpen(null);
            setInstructionId(null);
          }}
          onClose={() => setOpen(null)}
        />
      )}
    </>
  );
}
