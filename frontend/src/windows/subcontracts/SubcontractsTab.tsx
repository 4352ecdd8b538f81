// The open project's subcontracts: one row each with its running totals and
// a Total row, the terms made from the project's proposal, closing and
// activating, deleting, and the selected subcontract in full below.
import { useEffect, useState } from "react";
import {
  deleteSubcontract,
  getSubcontract,
  listSubcontracts,
  saveSubcontract,
  subcontractDefaults,
  type SubcontractInput,
  type SubcontractRow,
} from "../../generated/bindings";
import { changeValue } from "../../lib/projectVersion";
import { labelOf, SUBCONTRACT_STATUS_LABELS } from "../../lib/labels";
import { useProjectVersion } from "../../lib/useProjectVersion";
import { useSubmit } from "../../lib/useSubmit";
import { Notice } from "../../lib/ui/Notice";
import { WindowNotices } from "../../lib/ui/Notices";
import { WORKBOOK_FILES } from "../../lib/fileDialogs";
import { useShell, type OpenProject } from "../../lib/shellApi";
import { ConfirmChange } from "../../lib/ui/ConfirmDialog";
import { SubcontractPanel } from "./SubcontractPanel";
import { sumMoney } from "./subcontractsText";
import { money } from "../../lib/decimalText";
import { PushDialog, pushedText } from "./PushDialog";
import { TermsDialog } from "./TermsDialog";
import { VerifyDialog } from "./VerifyDialog";
import { listKeyHandler } from "../../lib/listKeys";
import { Toolbar } from "../../lib/ui/Toolbar";

type Open =
  | { kind: "terms"; terms: SubcontractInput }
  | { kind: "delete"; row: SubcontractRow }
  | { kind: "verify"; row: SubcontractRow; path: string }
  | { kind: "push" }
  | null;

const loadRows = (projectId: number) => listSubcontracts({ projectId });

const MONEY: { key: keyof SubcontractRow; title: string }[] = [
  { key: "value", title: "Value" },
  { key: "linesValue", title: "Lines value" },
  { key: "certified", title: "Gross certified" },
  { key: "paid", title: "Paid incl. VAT" },
  { key: "retentionHeld", title: "Retention held" },
  { key: "advancePaid", title: "Advance paid" },
];

export function SubcontractsTab(props: { project: OpenProject; canWrite: boolean }) {
  const { canWrite } = props;
  const shell = useShell();
  const canPush = shell.canWrite("payment_applications");
  const [pushed, setPushed] = useState<string | null>(null);
  const rows = useProjectVersion(props.project.id, loadRows);
  const [selectedId, setSelectedId] = useState<number | null>(null);
  const [open, setOpen] = useState<Open>(null);
  const acting = useSubmit();

  const list = rows.data ?? [];
  const index = list.findIndex((r) => r.id === selectedId);
  const selected = index >= 0 ? list[index] : null;

  const newSubcontract = () => void acting.run(async () => setOpen({ kind: "terms", terms: await subcontractDefaults({ projectId: props.project.id }) }));
  const editTerms = (row: SubcontractRow) => void acting.run(async () => setOpen({ kind: "terms", terms: (await getSubcontract({ id: row.id })).terms }));
  // The terms being edited are read again whenever the project moves on
  // (after a newer copy met their save, say); the dialog keeps what was typed over them.
  const editingId = open?.kind === "terms" ? open.terms.id : null;
  useEffect(() => {
    if (editingId === null || rows.version === null) return;
    let live = true;
    getSubcontract({ id: editingId }).then(
      ({ terms }) => live && setOpen((o) => (o?.kind === "terms" && o.terms.id === editingId ? { kind: "terms", terms } : o)),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [editingId, rows.version]);
  const toggleStatus = (row: SubcontractRow) =>
    void acting.run(async () => {
      const { terms } = await getSubcontract({ id: row.id });
      const status = terms.status === "active" ? "closed" : "active";
      changeValue(await rows.change((version) => saveSubcontract({ projectId: props.project.id, version, subcontract: { ...terms, status } })));
    });

  const verifyApplication = async (row: SubcontractRow) => {
    const path = await shell.pickFile({ title: "Subcontractor's application", filters: [WORKBOOK_FILES], confirm: "Verify" });
    if (path !== null) setOpen({ kind: "verify", row, path });
  };

  const onKeyDown = listKeyHandler(
    list,
    index,
    (r) => setSelectedId(r.id),
    canWrite ? { enter: editTerms, remove: (r) => setOpen({ kind: "delete", row: r }) } : {},
  );

  return (
    <>
      <Toolbar
        label="Subcontract actions"
        items={[
          ...(canWrite
            ? [
                { label: "New subcontract", tone: "primary" as const, disabled: acting.busy, action: newSubcontract },
                { label: "Edit terms", disabled: !selected || acting.busy, action: () => selected && editTerms(selected) },
                {
                  label: selected?.status === "closed" ? "Activate" : "Close",
                  disabled: !selected || acting.busy,
                  action: () => selected && toggleStatus(selected),
                },
                { label: "Delete subcontract", disabled: !selected, action: () => selected && setOpen({ kind: "delete", row: selected }) },
              ]
            : []),
          { label: "Verify application", disabled: !selected, action: () => selected && void verifyApplication(selected) },
          ...(canPush
            ? [
                {
                  label: "Push to payment application",
                  action: () => {
                    setPushed(null);
                    setOpen({ kind: "push" });
                  },
                },
              ]
            : []),
        ]}
        project={{ code: props.project.code, version: rows.version, onRefresh: () => void rows.reload().catch(() => undefined) }}
      />
      <WindowNotices notice={rows.notice} error={acting.error ?? rows.error} dialogOpen={open !== null} />
      <Notice tone="info" testId="push-done">
        {pushed}
      </Notice>
      <div className="sc-split">
        <div className={selected ? "aw-scroll sc-rows sc-rows-shared" : "aw-scroll sc-rows"}>
          {rows.data && list.length > 0 && (
            <table className="grid" tabIndex={0} onKeyDown={onKeyDown} aria-label="Subcontracts" data-testid="subcontract-list">
              <thead>
                <tr>
                  <th>Ref</th>
                  <th>Package</th>
                  <th>Subcontractor</th>
                  <th>Status</th>
                  {MONEY.map((m) => (
                    <th key={m.key} className="num">
                      {m.title}
                    </th>
                  ))}
                  <th>Latest certificate</th>
                  <th>Overdue</th>
                </tr>
              </thead>
              <tbody>
                {list.map((r) => (
                  <tr
                    key={r.id}
                    aria-selected={r.id === selectedId}
                    data-subcontract={r.ref}
                    className={r.overdue ? "sc-overdue" : undefined}
                    onClick={() => setSelectedId(r.id)}
                    onDoubleClick={() => canWrite && editTerms(r)}
                  >
                    <td className="mono">{r.ref}</td>
                    <td className="wrap">{r.package}</td>
                    <td className="wrap">{r.subcontractor}</td>
                    <td>{labelOf(SUBCONTRACT_STATUS_LABELS, r.status)}</td>
                    {MONEY.map((m) => (
                      <td key={m.key} className="num mono" data-col={m.key}>
                        {money(r[m.key] as string)}
                      </td>
                    ))}
                    <td>{r.latestCert ?? "—"}</td>
                    <td data-testid="overdue-mark" title={r.overdue ? "Certified, not fully paid and past the payment days." : undefined}>
                      {r.overdue ? "Overdue" : ""}
                    </td>
                  </tr>
                ))}
              </tbody>
              <tfoot>
                <tr className="sc-total" data-testid="subcontract-total">
                  <td colSpan={4}>Total</td>
                  {MONEY.map((m) => (
                    <td key={m.key} className="num mono" data-col={m.key}>
                      {money(sumMoney(list.map((r) => r[m.key] as string)))}
                    </td>
                  ))}
                  <td colSpan={2} />
                </tr>
              </tfoot>
            </table>
          )}
          {rows.data && list.length === 0 && (
            <p className="aw-empty">{canWrite ? "No subcontracts yet. Let the first one with New subcontract." : "This project has no subcontracts yet."}</p>
          )}
        </div>
        {selected && (
          <SubcontractPanel
            key={selected.id}
            projectId={props.project.id}
            id={selected.id}
            revision={rows.data}
            canWrite={canWrite}
            change={rows.change}
            notice={rows.notice}
          />
        )}
      </div>

      {open?.kind === "terms" && (
        <TermsDialog
          projectId={props.project.id}
          initial={open.terms}
          change={rows.change}
          notice={rows.notice}
          version={rows.version}
          onSaved={(id) => {
            setOpen(null);
            setSelectedId(id);
          }}
          onClose={() => setOpen(null)}
        />
      )}
      {open?.kind === "verify" && <VerifyDialog subcontractId={open.row.id} subcontractRef={open.row.ref} path={open.path} onClose={() => setOpen(null)} />}
      {open?.kind === "push" && (
        <PushDialog
          projectId={props.project.id}
          change={rows.change}
          notice={rows.notice}
          onPushed={(items) => {
            setOpen(null);
            setPushed(pushedText(items));
          }}
          onClose={() => setOpen(null)}
        />
      )}
      {open?.kind === "delete" && (
        <ConfirmChange
          title="Delete subcontract"
          text={`Delete the subcontract ${open.row.ref}? A subcontract with certificates is closed instead.`}
          action="Delete subcontract"
          change={rows.change}
          run={(version) => deleteSubcontract({ id: open.row.id, version })}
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
