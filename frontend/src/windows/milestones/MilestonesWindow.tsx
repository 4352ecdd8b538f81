// Milestone payment application: the open project's payment milestones with
// the value of each linked BoQ item and what the latest application applies
// and certifies of it. Milestones are made, edited and deleted here, claimed
// in the draft application and certified in the submitted one.
import { useCallback, useState } from "react";
import { claimMilestone, deleteMilestone, listItemChoices, listMilestones, type ItemChoice, type Milestone, type Which } from "../../generated/bindings";
import { itemRefOf } from "../../lib/itemChoices";
import { listKeyHandler } from "../../lib/listKeys";
import { latestOf } from "../../lib/useTypedForm";
import { useProjectVersion } from "../../lib/useProjectVersion";
import { useSubmit } from "../../lib/useSubmit";
import { FormDialog } from "../../lib/ui/FormDialog";
import { WindowNotices } from "../../lib/ui/Notices";
import { useShell, type OpenProject, type WindowProps } from "../../lib/shellApi";
import { WindowFrame } from "../../lib/ui/WindowFrame";
import { formatNumber } from "../../lib/decimalText";
import { ConfirmChange } from "../../lib/ui/ConfirmDialog";
import { MilestoneDialog } from "./MilestoneDialog";
import { confirmQuestion, linkableItems, nextMilestoneNo } from "./milestoneForms";
import { MILESTONE_CLAIM_LABELS } from "../../lib/labels";
import { Toolbar } from "../../lib/ui/Toolbar";
import { SEPARATOR } from "../../lib/ui/PopupMenu";

export function MilestonesWindow(_props: WindowProps) {
  return (
    <WindowFrame testId="milestones-window" work="to work on its milestones">
      {(project) => <MilestoneList key={project.id} project={project} />}
    </WindowFrame>
  );
}

interface MilestonesView {
  milestones: Milestone[];
  items: ItemChoice[];
}

type Open =
  | { kind: "new" }
  | { kind: "edit"; milestone: Milestone }
  | { kind: "delete"; milestone: Milestone }
  | { kind: "confirm"; milestone: Milestone; which: Which; question: string }
  | null;

const dash = (text: string | null) => (text === null || text === "" ? "—" : text);

function MilestoneList(props: { project: OpenProject }) {
  const shell = useShell();
  const canWrite = shell.canWrite("milestone_payments");
  const canClaim = shell.canWrite("payment_applications");
  const load = useCallback(async (projectId: number): Promise<MilestonesView> => {
    // The items by the window's own right, deleted ones its milestones link to among them.
    const [milestones, items] = await Promise.all([listMilestones({ projectId }), listItemChoices({ projectId, window: "milestone_payments" })]);
    return { milestones, items: linkableItems(items) };
  }, []);
  const view = useProjectVersion(props.project.id, load);
  const [selectedId, setSelectedId] = useState<number | null>(null);
  const [open, setOpen] = useState<Open>(null);
  const claiming = useSubmit();

  const milestones = view.data?.milestones ?? [];
  const items = view.data?.items ?? [];
  const index = milestones.findIndex((m) => m.id === selectedId);
  const selected = index >= 0 ? milestones[index] : null;
  const itemRef = (id: number | null) => (id === null ? "—" : itemRefOf(items, id));

  // A claim that asks first opens the question; Yes sends it again confirmed.
  const claim = async (m: Milestone, which: Which, confirm: boolean) => {
    const id = m.id;
    if (id === null) return;
    const out = await view.change((version) => claimMilestone({ id, version, which, confirm }));
    if (out.ok || out.conflict) return;
    const question = confirmQuestion(out.message);
    if (question !== null && !confirm) setOpen({ kind: "confirm", milestone: m, which, question });
    else throw new Error(out.message);
  };

  const onKeyDown = listKeyHandler(
    milestones,
    index,
    (m) => setSelectedId(m.id),
    canWrite ? { enter: (milestone) => setOpen({ kind: "edit", milestone }), remove: (milestone) => setOpen({ kind: "delete", milestone }) } : {},
  );

  return (
    <>
      <Toolbar
        label="Milestone actions"
        items={[
          ...(canWrite
            ? [
                { label: "New milestone", tone: "primary" as const, disabled: !view.data, action: () => setOpen({ kind: "new" }) },
                { label: "Edit milestone", disabled: !selected, action: () => selected && setOpen({ kind: "edit", milestone: selected }) },
                { label: "Delete milestone", disabled: !selected, action: () => selected && setOpen({ kind: "delete", milestone: selected }) },
              ]
            : []),
          ...(canClaim
            ? [
                SEPARATOR,
                ...(["sub", "appr"] as const).map((which) => ({
                  label: MILESTONE_CLAIM_LABELS[which],
                  disabled: !selected || claiming.busy,
                  action: () => selected && void claiming.run(() => claim(selected, which, false)),
                })),
              ]
            : []),
        ]}
        project={{ code: props.project.code, version: view.version, onRefresh: () => void view.reload().catch(() => undefined) }}
      />
      <WindowNotices notice={view.notice} error={claiming.error ?? view.error} dialogOpen={open !== null} />
      <div className="aw-scroll">
        {view.data && milestones.length === 0 && (
          <p className="aw-empty">{canWrite ? "No milestones yet. Make the first one with New milestone." : "This project has no milestones."}</p>
        )}
        {milestones.length > 0 && (
          <table className="grid" tabIndex={0} onKeyDown={onKeyDown} aria-label="Milestones" data-testid="milestone-list">
            <thead>
              <tr>
                <th>No.</th>
                <th>Description</th>
                <th>BOQ item</th>
                <th>Planned</th>
                <th>Achieved</th>
                <th>Evidence</th>
                <th>Evidence ref.</th>
                <th className="num">Value</th>
                <th className="num">Claimed</th>
                <th className="num">Certified</th>
              </tr>
            </thead>
            <tbody>
              {milestones.map((m) => (
                <tr
                  key={m.id}
                  aria-selected={m.id === selectedId}
                  data-milestone={m.no}
                  onClick={() => setSelectedId(m.id)}
                  onDoubleClick={() => canWrite && setOpen({ kind: "edit", milestone: m })}
                >
                  <td className="mono">{m.no}</td>
                  <td className="wrap">{m.description}</td>
                  <td className="mono">{itemRef(m.itemId)}</td>
                  <td className="mono">{dash(m.plannedDate)}</td>
                  <td className="mono">{dash(m.achievedDate)}</td>
                  <td className="wrap">{dash(m.evidence)}</td>
                  <td>{dash(m.evidenceRef)}</td>
                  <td className="num mono">{m.value === null ? "—" : formatNumber(m.value)}</td>
                  <td className="num mono" data-testid="milestone-claimed">
                    {m.claimed === null ? "—" : formatNumber(m.claimed)}
                  </td>
                  <td className="num mono" data-testid="milestone-certified">
                    {m.certified === null ? "—" : formatNumber(m.certified)}
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </div>

      {(open?.kind === "new" || open?.kind === "edit") && (
        <MilestoneDialog
          projectId={props.project.id}
          milestone={open.kind === "edit" ? latestOf(milestones, open.milestone) : null}
          proposedNo={nextMilestoneNo(milestones.map((m) => m.no))}
          items={items}
          change={view.change}
          notice={view.notice}
          version={view.version}
          onSaved={(id) => {
            setSelectedId(id);
            setOpen(null);
          }}
          onClose={() => setOpen(null)}
        />
      )}
      {open?.kind === "delete" && (
        <ConfirmChange
          title="Delete milestone"
          text={`Delete the milestone ${open.milestone.no}? Quantities already claimed stay in their applications.`}
          action="Delete milestone"
          change={view.change}
          run={(version) => deleteMilestone({ id: open.milestone.id ?? 0, version })}
          onDone={() => {
            setOpen(null);
            setSelectedId(null);
          }}
          onClose={() => setOpen(null)}
        />
      )}
      {open?.kind === "confirm" && (
        <QuestionDialog question={open.question} run={() => claim(open.milestone, open.which, true)} onDone={() => setOpen(null)} onClose={() => setOpen(null)} />
      )}
    </>
  );
}

// A question asked before a claim goes on: Yes repeats it, No leaves it.
function QuestionDialog(props: { question: string; run: () => Promise<unknown>; onDone: () => void; onClose: () => void }) {
  const s = useSubmit({ leaves: true });
  return (
    <FormDialog
      title="Please confirm"
      testId="question-dialog"
      action="Yes"
      cancel="No"
      busy={s.busy}
      error={s.error}
      onSubmit={() =>
        void s.run(async () => {
          await props.run();
          props.onDone();
        })
      }
      onClose={props.onClose}
    >
      <p>{props.question}</p>
    </FormDialog>
  );
}
