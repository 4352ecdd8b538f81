// Project calendar & QS tasks: one month of the open project (Monday first,
// days off shaded) with its tasks, due dates and time-bars, the reminders due
// from today, and the table of tasks. Clicking a task's entry marks that
// occurrence done or not done; every change runs under the version lock.
import { useCallback, useEffect, useRef, useState } from "react";
import { deleteQsTask, getQsCalendar, saveQsTask, setQsTaskDone, userDirectory, type AgendaEntry, type CalendarView, type QsTask } from "../../generated/bindings";
import { AGENDA_KIND_LABELS, QS_REPEAT_LABELS, QS_TASK_KIND_LABELS, labelOf } from "../../lib/labels";
import { listKeyHandler } from "../../lib/listKeys";
import { useShell, type OpenProject, type WindowProps } from "../../lib/shellApi";
import { useAsync } from "../../lib/useAsync";
import { useProjectVersion } from "../../lib/useProjectVersion";
import { useSubmit } from "../../lib/useSubmit";
import { ConfirmChange } from "../../lib/ui/ConfirmDialog";
import { WindowNotices } from "../../lib/ui/Notices";
import { Toolbar } from "../../lib/ui/Toolbar";
import { WindowFrame } from "../../lib/ui/WindowFrame";
import { draftOf, entriesByDate, entryState, isDayOff, monthGrid, monthOf, newDraft, shiftMonth, taskOf, type TaskDraft } from "./calendarModel";
import { TaskDialog } from "./TaskDialog";
import "./tasks.css";

const WEEKDAYS = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"];

function localToday(): string {
  const d = new Date();
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
}

export function QsCalendarWindow(_props: WindowProps) {
  return (
    <WindowFrame testId="qs-calendar-window" work="to see its calendar and QS tasks">
      {(project) => <QsCalendar key={project.id} project={project} />}
    </WindowFrame>
  );
}

type Open = { kind: "edit"; draft: TaskDraft } | { kind: "delete"; task: QsTask } | null;

function QsCalendar(props: { project: OpenProject }) {
  const shell = useShell();
  const canWrite = shell.canWrite("qs_calendar");
  const projectId = props.project.id;
  const [month, setMonth] = useState(() => monthOf(localToday()));
  const load = useCallback((id: number) => getQsCalendar({ projectId: id, month }), [month]);
  const view = useProjectVersion(projectId, load);
  const first = useRef(true);
  useEffect(() => {
    if (first.current) {
      first.current = false;
      return;
    }
    void view.reload().catch(() => undefined);
  }, [month]);
  const users = useAsync(() => userDirectory().catch(() => []), "users");
  const [selected, setSelected] = useState<number | null>(null);
  const [open, setOpen] = useState<Open>(null);
  const marking = useSubmit();

  const c = view.data;
  const tasks = c?.tasks ?? [];
  const index = tasks.findIndex((t) => t.id === selected);
  const chosen = index >= 0 ? tasks[index] : null;

  const toggle = (e: AgendaEntry) => {
    if (!canWrite || e.taskId === null) return;
    const taskId = e.taskId;
    void marking.run(async () => {
      await view.change((version) => setQsTaskDone({ projectId, version, taskId, date: e.date, done: !e.done }));
      await view.reload();
    });
  };
  const edit = (t: QsTask) => canWrite && setOpen({ kind: "edit", draft: draftOf(t) });
  const remove = (t: QsTask) => canWrite && setOpen({ kind: "delete", task: t });

  return (
    <>
      <Toolbar
        label="Calendar actions"
        start={
          <div className="qc-month" role="group" aria-label="Month">
            <button type="button" className="btn" aria-label="Previous month" onClick={() => setMonth((m) => shiftMonth(m, -1))}>
              ‹
            </button>
            <strong data-testid="calendar-month">{month}</strong>
            <button type="button" className="btn" aria-label="Next month" onClick={() => setMonth((m) => shiftMonth(m, 1))}>
              ›
            </button>
            <button type="button" className="btn" onClick={() => setMonth(monthOf(localToday()))}>
              This month
            </button>
          </div>
        }
        items={
          canWrite
            ? [
                { label: "New task", tone: "primary" as const, action: () => setOpen({ kind: "edit", draft: newDraft(`${month}-01`) }) },
                { label: "Edit", disabled: !chosen, action: () => chosen && edit(chosen) },
                { label: "Delete", disabled: !chosen, action: () => chosen && remove(chosen) },
              ]
            : []
        }
        project={{ code: props.project.code, version: view.version, onRefresh: () => void view.reload().catch(() => undefined) }}
      />
      <WindowNotices notice={view.notice} error={marking.error ?? view.error} dialogOpen={open !== null} />
      {c && (
        <div className="aw-scroll qc-body">
          <div className="qc-top">
            <MonthGrid view={c} canWrite={canWrite} onToggle={toggle} />
            <Reminders entries={c.reminders} />
          </div>
          <TaskTable
            tasks={tasks}
            index={index}
            onSelect={(t) => setSelected(t.id)}
            onEdit={edit}
            onRemove={remove}
            userName={(id) => users.value?.find((u) => u.id === id)?.name ?? (users.value ? "A user no longer listed" : "")}
          />
        </div>
      )}
      {open?.kind === "edit" && (
        <TaskDialog
          draft={(() => {
            // The task being edited as last read, so the form follows it.
            const stored = open.draft.id === null ? undefined : tasks.find((t) => t.id === open.draft.id);
            return stored ? draftOf(stored) : open.draft;
          })()}
          users={users.value ?? null}
          conflict={view.notice}
          version={view.version}
          save={(d) => view.change((version) => saveQsTask({ projectId, version, task: taskOf(d) }))}
          onSaved={() => {
            setOpen(null);
            void view.reload().catch(() => undefined);
          }}
          onClose={() => {
            setOpen(null);
            view.clearNotice();
          }}
        />
      )}
      {open?.kind === "delete" && (
        <ConfirmChange
          title="Delete task"
          text={`Delete the task "${open.task.title}"? Its past done marks stay on record.`}
          action="Delete"
          change={view.change}
          run={(version) => deleteQsTask({ projectId, version, id: open.task.id ?? 0 })}
          onDone={() => {
            setOpen(null);
            setSelected(null);
            void view.reload().catch(() => undefined);
          }}
          onClose={() => setOpen(null)}
        />
      )}
    </>
  );
}

function EntryLine(props: { entry: AgendaEntry; canToggle: boolean; onToggle: () => void }) {
  const e = props.entry;
  const state = entryState(e);
  const text = (
    <>
      {e.done && "✓ "}
      {e.title}
    </>
  );
  const title = `${labelOf(AGENDA_KIND_LABELS, e.kind)}${e.assignee ? ` · ${e.assignee}` : ""}`;
  return props.canToggle ? (
    <button
      type="button"
      className={`qc-entry qc-kind-${e.kind} qc-${state}`}
      title={`${title} — click to mark ${e.done ? "not done" : "done"}`}
      data-state={state}
      onClick={props.onToggle}
    >
      {text}
    </button>
  ) : (
    <span className={`qc-entry qc-kind-${e.kind} qc-${state}`} title={title} data-state={state}>
      {text}
    </span>
  );
}

function MonthGrid(props: { view: CalendarView; canWrite: boolean; onToggle: (e: AgendaEntry) => void }) {
  const byDate = entriesByDate(props.view.entries);
  const month = props.view.month;
  return (
    <table className="qc-grid" aria-label="Month" data-testid="calendar-grid">
      <thead>
        <tr>
          {WEEKDAYS.map((d, i) => (
            <th key={d} className={isDayOff(props.view.workDays, i) ? "qc-off" : undefined}>
              {d}
            </th>
          ))}
        </tr>
      </thead>
      <tbody>
        {monthGrid(month).map((week) => (
          <tr key={week[0].date}>
            {week.map((cell) => {
              const classes = [cell.inMonth ? "" : "qc-outside", isDayOff(props.view.workDays, cell.weekday) ? "qc-off" : ""].filter(Boolean).join(" ");
              return (
                <td key={cell.date} className={classes || undefined} data-date={cell.date}>
                  <div className="qc-day">{cell.day}</div>
                  {(byDate.get(cell.date) ?? []).map((e, i) => (
                    <EntryLine key={i} entry={e} canToggle={props.canWrite && e.taskId !== null} onToggle={() => props.onToggle(e)} />
                  ))}
                </td>
              );
            })}
          </tr>
        ))}
      </tbody>
    </table>
  );
}

function Reminders(props: { entries: AgendaEntry[] }) {
  return (
    <section className="qc-reminders" aria-label="Reminders" data-testid="reminders">
      <h3>Reminders</h3>
      {props.entries.length === 0 ? (
        <p className="muted">Nothing due in the next days.</p>
      ) : (
        <ul>
          {props.entries.map((e, i) => (
            <li key={i}>
              <span className="mono">{e.date}</span> {e.title}
              {e.assignee && <span className="muted"> · {e.assignee}</span>}
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

function TaskTable(props: {
  tasks: QsTask[];
  index: number;
  onSelect: (t: QsTask) => void;
  onEdit: (t: QsTask) => void;
  onRemove: (t: QsTask) => void;
  userName: (id: number) => string;
}) {
  if (props.tasks.length === 0) return <p className="aw-empty">No tasks yet.</p>;
  return (
    <table
      className="grid qc-tasks"
      tabIndex={0}
      aria-label="Tasks"
      data-testid="task-table"
      onKeyDown={listKeyHandler(props.tasks, props.index, props.onSelect, { enter: props.onEdit, remove: props.onRemove })}
    >
      <thead>
        <tr>
          <th>Title</th>
          <th>Kind</th>
          <th>Date</th>
          <th>Repeat</th>
          <th>Until</th>
          <th>Days off</th>
          <th className="num">Reminder</th>
          <th>Assigned to</th>
          <th>Notes</th>
        </tr>
      </thead>
      <tbody>
        {props.tasks.map((t, i) => (
          <tr
            key={t.id ?? i}
            data-task={t.title}
            aria-selected={i === props.index}
            className={i === props.index ? "selected" : undefined}
            onClick={() => props.onSelect(t)}
            onDoubleClick={() => props.onEdit(t)}
          >
            <td>{t.title}</td>
            <td>{labelOf(QS_TASK_KIND_LABELS, t.type)}</td>
            <td className="mono">{t.date}</td>
            <td>{labelOf(QS_REPEAT_LABELS, t.repeat)}</td>
            <td className="mono">{t.until ?? ""}</td>
            <td>{t.nonWorking ? "Stays" : "Moves earlier"}</td>
            <td className="num mono">{t.reminderDays}</td>
            <td>{t.assigneeId === null ? "" : props.userName(t.assigneeId)}</td>
            <td className="qc-notes">{t.notes}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}
