// Engineering services bill: the open project's design fee split into stages,
// each earned through its deliverables at a cut-off date. The fee and the
// earning percentages are set here, stages and deliverables kept, the stage
// items built into the BoQ and a fee schedule imported from a workbook.
import { Fragment, useCallback, useEffect, useRef, useState } from "react";
import {
  applyStageTemplate,
  buildEngBill,
  deleteDeliverable,
  deleteStage,
  getEng,
  importFeeSchedule,
  listItemChoices,
  saveEngSettings,
  type DeliverableRow,
  type EngView,
  type ItemChoice,
  type StageRow,
} from "../../generated/bindings";
import { itemRefOf } from "../../lib/itemChoices";
import { listKeyHandler } from "../../lib/listKeys";
import { latestOf } from "../../lib/useTypedForm";
import { labelOf, DELIVERABLE_STATUS_LABELS } from "../../lib/labels";
import type { ChangeOutcome } from "../../lib/projectVersion";
import { wholeDateOr } from "../../lib/dates";
import { DateField, DecimalField } from "../../lib/ui/Field";
import { Notice } from "../../lib/ui/Notice";
import { SEPARATOR } from "../../lib/ui/PopupMenu";
import { Toolbar } from "../../lib/ui/Toolbar";
import { WindowNotices } from "../../lib/ui/Notices";
import { useProjectVersion } from "../../lib/useProjectVersion";
import { useSubmit } from "../../lib/useSubmit";
import { WORKBOOK_FILES } from "../../lib/fileDialogs";
import { useShell, type OpenProject, type WindowProps } from "../../lib/shellApi";
import { WindowFrame } from "../../lib/ui/WindowFrame";
import { money } from "../../lib/decimalText";
import { ConfirmChange } from "../../lib/ui/ConfirmDialog";
import { DeliverableDialog, StageDialog } from "./EngDialogs";
import "./engineering.css";

export function EngineeringWindow(_props: WindowProps) {
  return (
    <WindowFrame testId="engineering-window" work="to work on its engineering services bill">
      {(project) => <EngBill key={project.id} project={project} />}
    </WindowFrame>
  );
}

interface Loaded {
  eng: EngView;
  // By the bill's own right; an item deleted since is named, marked so.
  items: ItemChoice[];
}

type Open =
  | { kind: "stage"; stage: StageRow | null }
  | { kind: "deleteStage"; stage: StageRow }
  | { kind: "deliverable"; stageId: number; deliverable: DeliverableRow | null }
  | { kind: "deleteDeliverable"; deliverable: DeliverableRow }
  | { kind: "build" }
  | null;

const dash = (text: string | null) => (text === null || text === "" ? "—" : text);

function EngBill(props: { project: OpenProject }) {
  const shell = useShell();
  const canWrite = shell.canWrite("engineering_bill");
  // Empty means today; the figures follow the typed date once it is whole.
  const [typedCutoff, setTypedCutoff] = useState("");
  const [cutoff, setCutoff] = useState("");
  const load = useCallback(
    async (projectId: number): Promise<Loaded> => {
      const [eng, items] = await Promise.all([
        getEng({ projectId, cutoff: cutoff.trim() === "" ? null : cutoff }),
        listItemChoices({ projectId, window: "engineering_bill" }),
      ]);
      return { eng, items };
    },
    [cutoff],
  );
  const view = useProjectVersion(props.project.id, load);
  const { reload } = view;
  // The first load is the hook's own; a new cut-off loads again.
  const loadedCutoff = useRef(cutoff);
  useEffect(() => {
    if (loadedCutoff.current === cutoff) return;
    loadedCutoff.current = cutoff;
    reload().catch(() => undefined);
  }, [cutoff, reload]);

  const eng = view.data?.eng ?? null;
  const stages = eng?.stages ?? [];
  const [selectedStage, setSelectedStage] = useState<number | null>(null);
  const [selectedDeliverable, setSelectedDeliverable] = useState<number | null>(null);
  const [open, setOpen] = useState<Open>(null);
  const acting = useSubmit();
  const stage = stages.find((s) => s.id === selectedStage) ?? null;
  const deliverable = stage?.deliverables.find((d) => d.id === selectedDeliverable) ?? null;
  const itemRef = (id: number | null) => (id === null ? "—" : itemRefOf(view.data?.items ?? null, id));

  // Arrows walk the stages; Enter edits the selected stage, Delete deletes it.
  const onKeyDown = listKeyHandler(
    stages,
    stages.findIndex((s) => s.id === selectedStage),
    (s) => {
      setSelectedStage(s.id);
      setSelectedDeliverable(null);
    },
    canWrite ? { enter: (stage) => setOpen({ kind: "stage", stage }), remove: (stage) => setOpen({ kind: "deleteStage", stage }) } : {},
  );

  const run = (change: (version: number) => Promise<unknown>) =>
    void acting.run(async () => {
      const out = await view.change(change);
      if (!out.ok && !out.conflict) throw new Error(out.message);
    });

  const importSchedule = async () => {
    const path = await shell.pickFile({ title: "Import fee schedule", filters: [WORKBOOK_FILES], confirm: "Import" });
    if (path === null) return;
    run((version) => importFeeSchedule({ projectId: props.project.id, version, path }));
  };

  return (
    <>
      <Toolbar
        label="Engineering bill actions"
        items={
          canWrite
            ? [
                ...(eng && stages.length === 0
                  ? [
                      {
                        label: "Default stages",
                        disabled: acting.busy,
                        action: () => run((version) => applyStageTemplate({ projectId: props.project.id, version })),
                      },
                    ]
                  : []),
                { label: "New stage", tone: "primary" as const, disabled: !eng, action: () => setOpen({ kind: "stage", stage: null }) },
                { label: "Edit stage", disabled: !stage, action: () => stage && setOpen({ kind: "stage", stage }) },
                { label: "Delete stage", disabled: !stage, action: () => stage && setOpen({ kind: "deleteStage", stage }) },
                SEPARATOR,
                {
                  label: "New deliverable",
                  disabled: !stage?.id,
                  action: () => stage?.id && setOpen({ kind: "deliverable", stageId: stage.id, deliverable: null }),
                },
                {
                  label: "Edit deliverable",
                  disabled: !deliverable,
                  action: () => deliverable && setOpen({ kind: "deliverable", stageId: deliverable.stageId, deliverable }),
                },
                { label: "Delete deliverable", disabled: !deliverable, action: () => deliverable && setOpen({ kind: "deleteDeliverable", deliverable }) },
                SEPARATOR,
                { label: "Build BOQ items", disabled: !eng, action: () => setOpen({ kind: "build" }) },
                { label: "Import fee schedule…", disabled: !eng || acting.busy, action: () => void importSchedule() },
              ]
            : []
        }
        project={{ code: props.project.code, version: view.version, onRefresh: () => void view.reload().catch(() => undefined) }}
      />
      <WindowNotices notice={view.notice} error={acting.error ?? view.error} dialogOpen={open !== null} />
      <div className="aw-scroll">
        <div className="eng-head">
          {eng && (
            <SettingsPanel
              key={`${eng.fee}|${eng.earnOnSubmissionPct}|${eng.earnOnApprovalPct}`}
              projectId={props.project.id}
              eng={eng}
              canWrite={canWrite}
              change={view.change}
            />
          )}
          <form className="form-grid" onSubmit={(e) => e.preventDefault()}>
            <DateField
              label="Cut-off date"
              value={typedCutoff}
              onChange={(v) => {
                setTypedCutoff(v);
                setCutoff((before) => wholeDateOr(v, before));
              }}
            />
            <span className="muted">{eng && `Figures at ${eng.cutoff}`}</span>
          </form>
        </div>
        {eng?.warnings.map((w) => (
          <Notice key={w} tone="warn" testId="eng-warning">
            {w}
          </Notice>
        ))}
        {eng && stages.length === 0 && <p className="aw-empty">No stages yet. Start from the default stages, add one, or import a fee schedule.</p>}
        {stages.length > 0 && eng && (
          <table className="grid" tabIndex={0} onKeyDown={onKeyDown} aria-label="Stages" data-testid="stage-list">
            <thead>
              <tr>
                <th>Name</th>
                <th className="num">Share %</th>
                <th className="num">Amount</th>
                <th className="num">Progress %</th>
                <th className="num">Earned</th>
                <th>BOQ item</th>
                <th>Claimed</th>
              </tr>
            </thead>
            <tbody>
              {stages.map((s) => (
                <Fragment key={s.id}>
                  <tr
                    aria-selected={s.id === selectedStage}
                    data-stage={s.name}
                    onClick={() => {
                      setSelectedStage(s.id);
                      setSelectedDeliverable(null);
                    }}
                    onDoubleClick={() => canWrite && setOpen({ kind: "stage", stage: s })}
                  >
                    <td className="wrap">{s.name}</td>
                    <td className="num mono">{s.sharePct}</td>
                    <td className="num mono">{money(s.amount)}</td>
                    <td className="num mono" data-testid="stage-progress">
                      {s.progressPct}
                    </td>
                    <td className="num mono">{money(s.earned)}</td>
                    <td className="mono">{itemRef(s.boqItemId)}</td>
                    <td>{s.claimedInIpc ? "Yes" : "No"}</td>
                  </tr>
                  {s.deliverables.length > 0 && (
                    <tr className="eng-deliverables">
                      <td colSpan={7}>
                        <Deliverables
                          rows={s.deliverables}
                          selected={selectedDeliverable}
                          onSelect={(d) => {
                            setSelectedStage(s.id);
                            setSelectedDeliverable(d.id);
                          }}
                          onEdit={(d) => canWrite && setOpen({ kind: "deliverable", stageId: d.stageId, deliverable: d })}
                        />
                      </td>
                    </tr>
                  )}
                </Fragment>
              ))}
            </tbody>
            <tfoot>
              <tr data-testid="stage-totals">
                <td>Total</td>
                <td className="num mono">{eng.totalShare}</td>
                <td className="num mono">{money(eng.totalAmount)}</td>
                <td />
                <td className="num mono">{money(eng.totalEarned)}</td>
                <td colSpan={2} />
              </tr>
            </tfoot>
          </table>
        )}
      </div>

      {open?.kind === "stage" && (
        <StageDialog
          projectId={props.project.id}
          stage={latestOf(stages, open.stage)}
          change={view.change}
          notice={view.notice}
          onSaved={(id) => {
            setSelectedStage(id);
            setOpen(null);
          }}
          onClose={() => setOpen(null)}
        />
      )}
      {open?.kind === "deliverable" && (
        <DeliverableDialog
          stageId={open.stageId}
          deliverable={latestOf(
            stages.flatMap((s) => s.deliverables),
            open.deliverable,
          )}
          change={view.change}
          notice={view.notice}
          onSaved={(id) => {
            setSelectedDeliverable(id);
            setOpen(null);
          }}
          onClose={() => setOpen(null)}
        />
      )}
      {open?.kind === "deleteStage" && (
        <ConfirmChange
          title="Delete stage"
          text={`Delete the stage ${open.stage.name} and its BOQ item?`}
          action="Delete stage"
          change={view.change}
          run={(version) => deleteStage({ id: open.stage.id ?? 0, version })}
          onDone={() => {
            setOpen(null);
            setSelectedStage(null);
          }}
          onClose={() => setOpen(null)}
        />
      )}
      {open?.kind === "deleteDeliverable" && (
        <ConfirmChange
          title="Delete deliverable"
          text={`Delete the deliverable ${open.deliverable.name}?`}
          action="Delete deliverable"
          change={view.change}
          run={(version) => deleteDeliverable({ id: open.deliverable.id ?? 0, version })}
          onDone={() => {
            setOpen(null);
            setSelectedDeliverable(null);
          }}
          onClose={() => setOpen(null)}
        />
      )}
      {open?.kind === "build" && (
        <ConfirmChange
          title="Build BOQ items"
          text="Write one BOQ item per stage into the engineering bill? Items of the engineering bill that no payment application has claimed are replaced; a change to a stage item an application already sent out values is asked first."
          action="Build BOQ items"
          change={view.change}
          run={(version) => buildEngBill({ projectId: props.project.id, version })}
          onDone={() => setOpen(null)}
          onClose={() => setOpen(null)}
        />
      )}
    </>
  );
}

function Deliverables(props: { rows: DeliverableRow[]; selected: number | null; onSelect: (d: DeliverableRow) => void; onEdit: (d: DeliverableRow) => void }) {
  return (
    <table className="grid" aria-label="Deliverables" data-testid="deliverable-list">
      <thead>
        <tr>
          <th>Name</th>
          <th className="num">Weight</th>
          <th>Planned</th>
          <th>Submitted</th>
          <th>Approved</th>
          <th className="num">Earned % override</th>
          <th>Transmittal</th>
          <th>Status</th>
          <th className="num">Earned %</th>
        </tr>
      </thead>
      <tbody>
        {props.rows.map((d) => (
          <tr key={d.id} aria-selected={d.id === props.selected} data-deliverable={d.name} onClick={() => props.onSelect(d)} onDoubleClick={() => props.onEdit(d)}>
            <td className="wrap">{d.name}</td>
            <td className="num mono">{d.weight}</td>
            <td className="mono">{dash(d.planned)}</td>
            <td className="mono">{dash(d.submitted)}</td>
            <td className="mono">{dash(d.approved)}</td>
            <td className="num mono">{dash(d.earnedOverridePct)}</td>
            <td>{dash(d.transmittalRef)}</td>
            <td>{labelOf(DELIVERABLE_STATUS_LABELS, d.status)}</td>
            <td className="num mono">{d.earnedPct}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

// The fee and the two earning percentages; what is typed stays until saved.
function SettingsPanel(props: {
  projectId: number;
  eng: EngView;
  canWrite: boolean;
  change: (run: (version: number) => Promise<null>) => Promise<ChangeOutcome<null>>;
}) {
  const [fee, setFee] = useState(props.eng.fee);
  const [sub, setSub] = useState(props.eng.earnOnSubmissionPct);
  const [appr, setAppr] = useState(props.eng.earnOnApprovalPct);
  const s = useSubmit();
  return (
    <form
      className="form-grid"
      aria-label="Engineering settings"
      onSubmit={(e) => {
        e.preventDefault();
        void s.run(async () => {
          const out = await props.change((version) => saveEngSettings({ projectId: props.projectId, version, fee, subPct: sub, apprPct: appr }));
          if (!out.ok && !out.conflict) throw new Error(out.message);
        });
      }}
    >
      <DecimalField label="Fee" value={fee} onChange={setFee} disabled={!props.canWrite} />
      <DecimalField label="Earned on submission" unit="%" value={sub} onChange={setSub} disabled={!props.canWrite} />
      <DecimalField label="Earned on approval" unit="%" value={appr} onChange={setAppr} disabled={!props.canWrite} />
      {props.canWrite && (
        <button type="submit" className="btn" disabled={s.busy}>
          Save settings
        </button>
      )}
      <Notice tone="error" testId="settings-error">
        {s.error}
      </Notice>
    </form>
  );
}
