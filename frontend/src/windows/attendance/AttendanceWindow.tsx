// Manpower attendance (PMC): one month of the open project as a grid of staff
// against days, typed cells saved together in one call, the month's value per
// position, and the positions and staff that make the grid's rows.
import { WindowFrame } from "../../lib/ui/WindowFrame";
import { useEffect, useMemo, useRef, useState } from "react";
import { attendanceMonth, deleteStaff, setAttendance, type AttendanceMonth, type Position, type StaffMember } from "../../generated/bindings";
import { itemRefOf, useItemChoices } from "../../lib/itemChoices";
import { listKeyHandler } from "../../lib/listKeys";
import { latestOf } from "../../lib/useTypedForm";
import { changeValue } from "../../lib/projectVersion";
import { labelOf, POSITION_UNIT_LABELS } from "../../lib/labels";
import { useProjectVersion } from "../../lib/useProjectVersion";
import { useSubmit } from "../../lib/useSubmit";
import { WindowNotices } from "../../lib/ui/Notices";
import { useShell, type OpenProject, type WindowProps } from "../../lib/shellApi";
import { formatNumber, rateText } from "../../lib/decimalText";
import { ConfirmChange } from "../../lib/ui/ConfirmDialog";
import {
  cellKey,
  daysOf,
  deletedPositionValues,
  gridRows,
  monthOf,
  monthsWaiting,
  otherMonths,
  pendingEdits,
  shiftMonth,
  storedUnits,
  waitingText,
  withoutUnchanged,
} from "./attendanceModel";
import { PositionDialog, StaffDialog } from "./ManpowerDialogs";
import "./attendance.css";
import { Toolbar } from "../../lib/ui/Toolbar";

type Open = { kind: "position"; position: Position | null } | { kind: "staff"; staff: StaffMember | null } | { kind: "delete"; staff: StaffMember } | null;

type Typed = Record<string, string>;

export function AttendanceWindow(_props: WindowProps) {
  // The typed cells of each project live as long as the window, so that a
  // change of month or of project, or a visit elsewhere, loses none of them.
  const [typedBy, setTypedBy] = useState<Record<number, Typed>>({});
  return (
    <WindowFrame testId="attendance-window" work="to record its attendance">
      {(project) => (
        <Attendance
          key={project.id}
          project={project}
          typed={typedBy[project.id] ?? {}}
          setTyped={(next) => setTypedBy((all) => ({ ...all, [project.id]: next(all[project.id] ?? {}) }))}
        />
      )}
    </WindowFrame>
  );
}

function Attendance(props: { project: OpenProject; typed: Typed; setTyped: (next: (typed: Typed) => Typed) => void }) {
  const { typed, setTyped } = props;
  const shell = useShell();
  const canWrite = shell.canWrite("attendance");
  const [month, setMonth] = useState(() => monthOf(new Date()));
  const load = useMemo(() => (projectId: number) => attendanceMonth({ projectId, month }), [month]);
  const grid = useProjectVersion(props.project.id, load);
  const [open, setOpen] = useState<Open>(null);
  // Items for the position's BoQ link, listed by this window's own right.
  const items = useItemChoices(props.project.id, "attendance");
  const saving = useSubmit();

  // The hook loads the first month itself; later months load here.
  const first = useRef(true);
  useEffect(() => {
    if (first.current) {
      first.current = false;
      return;
    }
    grid.reload().catch(() => undefined);
  }, [month]);

  const m: AttendanceMonth | null = grid.data;
  const days = daysOf(month);
  const rows = m ? gridRows(m) : [];
  const positionOf = (id: number | null) => m?.positions.find((p) => p.id === id) ?? null;
  // A deleted staff member's position may be gone too: named, marked so.
  const positionTitle = (id: number | null) => {
    const gone = positionOf(id) ? null : m?.deletedPositions.find((p) => p.id === id);
    return gone ? `${gone.title} (deleted)` : (positionOf(id)?.title ?? "");
  };
  const positions = m?.positions ?? [];
  const [selectedPosition, setSelectedPosition] = useState<number | null>(null);
  const positionIndex = positions.findIndex((p) => p.id === selectedPosition);
  // Arrows walk the positions; Enter edits the one selected.
  const onPositionKey = listKeyHandler(
    positions,
    positionIndex,
    (p) => setSelectedPosition(p.id),
    canWrite ? { enter: (position) => setOpen({ kind: "position", position }) } : {},
  );
  const changes = m ? pendingEdits(m, typed, rows, days) : [];

  const save = () =>
    void saving.run(async () => {
      if (!m) return;
      changeValue(await grid.change((version) => setAttendance({ projectId: props.project.id, version, edits: changes })));
      setTyped((t) => otherMonths(t, month));
    });

  const staffList = m?.staff ?? [];
  const waiting = monthsWaiting(typed, month);
  // Leaving a month keeps what was typed in it.
  const goTo = (next: string) => {
    if (m) setTyped((t) => withoutUnchanged(m, t, month));
    setMonth(next);
  };

  return (
    <>
      <Toolbar
        label="Attendance actions"
        start={
          <>
            <button type="button" className="btn" onClick={() => goTo(shiftMonth(month, -1))}>
              Previous month
            </button>
            <input className="input input-mono att-month" type="month" aria-label="Month" value={month} onChange={(e) => e.target.value && goTo(e.target.value)} />
            <button type="button" className="btn" onClick={() => goTo(shiftMonth(month, 1))}>
              Next month
            </button>
          </>
        }
        items={
          canWrite
            ? [
                {
                  label: `Save attendance${changes.length > 0 ? ` (${changes.length})` : ""}`,
                  tone: "primary",
                  disabled: !m || changes.length === 0 || saving.busy,
                  action: save,
                },
              ]
            : []
        }
        project={{ code: props.project.code, version: grid.version, onRefresh: () => void grid.reload().catch(() => undefined) }}
      />
      <WindowNotices notice={grid.notice} error={saving.error ?? grid.error} dialogOpen={open !== null} />
      <div className="aw-scroll">
        {waiting.length > 0 && (
          <p className="muted att-waiting" data-testid="attendance-waiting">
            {waitingText(waiting)}
          </p>
        )}
        {m && rows.length === 0 && (
          <p className="aw-empty">{canWrite ? "No staff yet. Add positions, then staff members, below." : "This project has no staff yet."}</p>
        )}
        {m && rows.length > 0 && (
          <table className="grid att-grid" aria-label="Attendance" data-testid="attendance-grid">
            <thead>
              <tr>
                <th>Staff member</th>
                <th>Position</th>
                {days.map((d) => (
                  <th key={d} className="num">
                    {Number(d.slice(8))}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {rows.map((r) => (
                <tr key={r.staffId} data-staff={r.name} className={r.deleted ? "muted" : undefined}>
                  <td>{r.name}</td>
                  <td>{positionTitle(r.positionId)}</td>
                  {days.map((d) => {
                    const key = cellKey(r.staffId, d);
                    const value = typed[key] ?? storedUnits(m, r.staffId, d);
                    return (
                      <td key={d} className="num att-cell">
                        {canWrite && !r.deleted ? (
                          <input
                            className={`att-input${typed[key] !== undefined && typed[key].trim() !== storedUnits(m, r.staffId, d) ? " att-changed" : ""}`}
                            aria-label={`${r.name} ${d}`}
                            inputMode="decimal"
                            value={value}
                            onChange={(e) => setTyped((t) => ({ ...t, [key]: e.target.value }))}
                            onKeyDown={(e) => e.key === "Enter" && changes.length > 0 && save()}
                          />
                        ) : (
                          <span data-cell={d}>{value}</span>
                        )}
                      </td>
                    );
                  })}
                </tr>
              ))}
            </tbody>
          </table>
        )}

        {m && items && (
          <div className="att-panels">
            <section className="att-panel" data-testid="positions-panel">
              <h3>Positions</h3>
              {canWrite && (
                <div className="aw-bar">
                  <button type="button" className="btn" onClick={() => setOpen({ kind: "position", position: null })}>
                    New position
                  </button>
                </div>
              )}
              <table className="grid" aria-label="Positions" tabIndex={0} onKeyDown={onPositionKey}>
                <thead>
                  <tr>
                    <th>Title</th>
                    <th>Unit</th>
                    <th className="num">Rate</th>
                    <th>BoQ item</th>
                    <th className="num">Value of the month</th>
                  </tr>
                </thead>
                <tbody>
                  {m.positions.map((p) => (
                    <tr
                      key={p.id}
                      data-position={p.title}
                      aria-selected={p.id === selectedPosition}
                      onClick={() => setSelectedPosition(p.id)}
                      onDoubleClick={() => canWrite && setOpen({ kind: "position", position: p })}
                    >
                      <td>{p.title}</td>
                      <td>{labelOf(POSITION_UNIT_LABELS, p.unit)}</td>
                      <td className="num mono">{rateText(p.rate)}</td>
                      <td className="mono">{p.itemId === null ? "—" : itemRefOf(items, p.itemId)}</td>
                      <td className="num mono" data-testid="position-value">
                        {formatNumber(m.values[String(p.id)] ?? "0.00")}
                      </td>
                    </tr>
                  ))}
                  {deletedPositionValues(m).map((d) => (
                    <tr key={d.key} className="muted">
                      <td>{d.title}</td>
                      <td />
                      <td />
                      <td />
                      <td className="num mono">{formatNumber(d.value)}</td>
                    </tr>
                  ))}
                </tbody>
              </table>
              {canWrite && m.positions.length > 0 && <p className="muted">Double-click a position, or choose it and press Enter, to edit it.</p>}
            </section>
            <section className="att-panel" data-testid="staff-panel">
              <h3>Staff</h3>
              {canWrite && (
                <div className="aw-bar">
                  <button type="button" className="btn" disabled={m.positions.length === 0} onClick={() => setOpen({ kind: "staff", staff: null })}>
                    New staff member
                  </button>
                </div>
              )}
              <table className="grid" aria-label="Staff">
                <thead>
                  <tr>
                    <th>Name</th>
                    <th>ID no</th>
                    <th>Position</th>
                    <th>Start</th>
                    <th>End</th>
                    {canWrite && <th />}
                  </tr>
                </thead>
                <tbody>
                  {staffList.map((s) => (
                    <tr key={s.id} data-member={s.name}>
                      <td>{s.name}</td>
                      <td className="mono">{s.idNo}</td>
                      <td>{positionTitle(s.positionId)}</td>
                      <td className="mono">{s.start ?? ""}</td>
                      <td className="mono">{s.end ?? ""}</td>
                      {canWrite && (
                        <td className="att-actions">
                          <button type="button" className="btn btn-quiet" onClick={() => setOpen({ kind: "staff", staff: s })}>
                            Edit
                          </button>
                          <button type="button" className="btn btn-quiet" onClick={() => setOpen({ kind: "delete", staff: s })}>
                            Delete
                          </button>
                        </td>
                      )}
                    </tr>
                  ))}
                </tbody>
              </table>
            </section>
          </div>
        )}
      </div>

      {open?.kind === "position" && (
        <PositionDialog
          projectId={props.project.id}
          position={latestOf(m?.positions, open.position)}
          items={items}
          change={grid.change}
          notice={grid.notice}
          onSaved={() => setOpen(null)}
          onClose={() => setOpen(null)}
        />
      )}
      {open?.kind === "staff" && m && (
        <StaffDialog
          projectId={props.project.id}
          staff={latestOf(m.staff, open.staff)}
          positions={m.positions}
          change={grid.change}
          notice={grid.notice}
          onSaved={() => setOpen(null)}
          onClose={() => setOpen(null)}
        />
      )}
      {open?.kind === "delete" && (
        <ConfirmChange
          title="Delete staff member"
          text={`Delete ${open.staff.name}? Their recorded days stay in the months they worked.`}
          action="Delete staff member"
          change={grid.change}
          run={(version) => deleteStaff({ id: open.staff.id ?? 0, version })}
          onDone={() => setOpen(null)}
          onClose={() => setOpen(null)}
        />
      )}
    </>
  );
}
