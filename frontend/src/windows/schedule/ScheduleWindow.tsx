// Schedule import (XER): the open project's imported schedule versions, the
// import job that adds one, the baseline mark, and the mapping of bills to
// the preferred version's WBS nodes or activity-code values.
import { useEffect, useState, useSyncExternalStore } from "react";
import { WindowFrame } from "../../lib/ui/WindowFrame";
import {
  cancelJob,
  deleteSchedule,
  getScheduleMapping,
  listSchedules,
  loadBoq,
  MAP_BY_VALUES,
  saveScheduleMapping,
  setScheduleBaseline,
  startXerImport,
  type BillRow,
  type MapOption,
  type MappingView,
  type ScheduleRow,
} from "../../generated/bindings";
import { errorMessage } from "../../lib/errors";
import { jobBoard } from "../../lib/jobs";
import { JOB_STATUS_LABELS, labelOf, MAP_BY_LABELS } from "../../lib/labels";
import { changeValue } from "../../lib/projectVersion";
import { useProjectVersion, type VersionedProject } from "../../lib/useProjectVersion";
import { useSubmit } from "../../lib/useSubmit";
import { SelectField } from "../../lib/ui/Field";
import { Notice } from "../../lib/ui/Notice";
import { XER_FILES } from "../../lib/fileDialogs";
import { useShell, type OpenProject, type WindowProps } from "../../lib/shellApi";
import { money } from "../../lib/decimalText";
import { shortTimestamp } from "../../lib/format";
import { ConfirmChange, ConfirmDialog } from "../../lib/ui/ConfirmDialog";
import { billMaps, billsWithKeys, draftOf, mappedCostOf, overlapsOf, toggleKey, withCodeType, withMapBy, type MappingDraft } from "./scheduleModel";
import "./schedule.css";
import { Notices } from "../../lib/ui/Notices";
import { Toolbar } from "../../lib/ui/Toolbar";

interface ScheduleData {
  version: number;
  schedules: ScheduleRow[];
  mapping: MappingView;
  bills: BillRow[];
}

async function loadAll(projectId: number): Promise<ScheduleData> {
  const [schedules, mapping, boq] = await Promise.all([listSchedules({ projectId }), getScheduleMapping({ projectId }), loadBoq({ projectId })]);
  return { version: boq.version, schedules, mapping, bills: boq.bills };
}
const versionOfData = (d: ScheduleData) => d.version;

export function ScheduleWindow(_props: WindowProps) {
  return (
    <WindowFrame testId="schedule-window" work="to import its schedule">
      {(project) => <SchedulePane key={project.id} project={project} />}
    </WindowFrame>
  );
}

function SchedulePane(props: { project: OpenProject }) {
  const shell = useShell();
  const canWrite = shell.canWrite("schedule_import");
  const data = useProjectVersion(props.project.id, loadAll, versionOfData);
  const [jobId, setJobId] = useState<string | null>(null);
  const [jobError, setJobError] = useState<string | null>(null);
  const [selectedId, setSelectedId] = useState<number | null>(null);
  const [deleting, setDeleting] = useState<ScheduleRow | null>(null);
  const acting = useSubmit();
  useSyncExternalStore(jobBoard.subscribe, jobBoard.snapshot);
  const job = jobId ? jobBoard.get(jobId) : undefined;
  const running = job !== undefined && job.status === "running";

  const schedules = data.data?.schedules ?? [];
  const selected = schedules.find((s) => s.id === selectedId) ?? null;

  const importFile = () =>
    acting.run(async () => {
      const path = await shell.pickFile({ title: "Import schedule (XER)", filters: [XER_FILES], confirm: "Import" });
      if (path === null) return;
      setJobError(null);
      const id = await startXerImport({ projectId: props.project.id, path });
      setJobId(id);
      // Whatever the end, the list is read again: a cancel while saving still adds a version.
      void jobBoard.waitFor(id).then((final) => {
        if (final.status === "failed") setJobError(final.error ?? "The import failed.");
        data.reload().catch(() => undefined);
      });
    });

  const mark = () =>
    acting.run(async () => {
      if (selected) changeValue(await data.change((version) => setScheduleBaseline({ id: selected.id, version })));
    });

  return (
    <>
      <Toolbar
        label="Schedule actions"
        items={
          canWrite
            ? [
                { label: "Import XER…", tone: "primary" as const, disabled: running || acting.busy, action: () => void importFile() },
                ...(running ? [{ label: "Cancel import", action: () => jobId && void cancelJob({ jobId }).catch((e) => setJobError(errorMessage(e))) }] : []),
                { label: "Set as baseline", disabled: !selected || selected.isBaseline || acting.busy, action: () => void mark() },
                { label: "Delete version", disabled: !selected, action: () => selected && setDeleting(selected) },
              ]
            : []
        }
        project={{ code: props.project.code, version: data.version, onRefresh: () => void data.reload().catch(() => undefined) }}
      />
      {job && (
        <div className="sch-job" data-testid="import-job" data-status={job.status}>
          <progress max={100} value={job.progress} />
          <span>
            {labelOf(JOB_STATUS_LABELS, job.status)} {job.progress}%{job.message ? ` · ${job.message}` : ""}
          </span>
        </div>
      )}
      <Notices conflict={data.notice} error={jobError ?? acting.error ?? data.error} errorId="window-error" />
      <div className="aw-scroll sch-body">
        <h3 className="sch-heading">Versions</h3>
        {data.data && schedules.length === 0 && <p className="aw-empty">No schedule has been imported yet.</p>}
        {schedules.length > 0 && (
          <table className="grid" aria-label="Schedule versions" data-testid="schedule-list">
            <thead>
              <tr>
                <th className="num">Version</th>
                <th>Baseline</th>
                <th>Name</th>
                <th>File</th>
                <th>Data date</th>
                <th>Start</th>
                <th>Finish</th>
                <th className="num">Activities</th>
                <th className="num">Cost</th>
                <th>Imported</th>
              </tr>
            </thead>
            <tbody>
              {schedules.map((s) => (
                <tr key={s.id} data-version={s.version} aria-selected={s.id === selectedId} onClick={() => setSelectedId(s.id)}>
                  <td className="num">{s.version}</td>
                  <td data-testid="baseline-mark">{s.isBaseline ? "Baseline" : ""}</td>
                  <td>{s.name}</td>
                  <td className="mono">{s.sourceFile}</td>
                  <td className="mono">{s.dataDate ?? "—"}</td>
                  <td className="mono">{s.start ?? "—"}</td>
                  <td className="mono">{s.finish ?? "—"}</td>
                  <td className="num">{s.activities}</td>
                  <td className="num mono">{money(s.cost)}</td>
                  <td className="mono">{shortTimestamp(s.importedAt)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
        {data.data && <MappingPane key={mappingKey(data.data.mapping)} projectId={props.project.id} data={data.data} canWrite={canWrite} save={data.change} />}
      </div>
      {deleting && (
        <ConfirmChange
          title="Delete schedule version"
          text={`Delete version ${deleting.version} (${deleting.sourceFile}) with its activities and cost loading?`}
          action="Delete version"
          change={data.change}
          run={(version) => deleteSchedule({ id: deleting.id, version })}
          onDone={() => {
            setDeleting(null);
            setSelectedId(null);
          }}
          onClose={() => setDeleting(null)}
        />
      )}
    </>
  );
}

// The draft starts again whenever the saved mapping or the schedule changes.
const mappingKey = (m: MappingView) => JSON.stringify([m.scheduleId, m.mapBy, m.codeType, m.map]);

function MappingPane(props: { projectId: number; data: ScheduleData; canWrite: boolean; save: VersionedProject<ScheduleData>["change"] }) {
  const { mapping, bills } = props.data;
  const [draft, setDraft] = useState<MappingDraft>(() => draftOf(mapping));
  const [billId, setBillId] = useState<number | null>(bills[0]?.id ?? null);
  const saving = useSubmit();
  useEffect(() => {
    if (billId === null && bills.length) setBillId(bills[0].id);
  }, [billId, bills]);

  const typeNames = mapping.codeTypes.map((t) => t.name);
  const codeType = draft.codeType || typeNames[0] || "";
  const options: MapOption[] = draft.mapBy === "wbs" ? mapping.wbs : (mapping.codeTypes.find((t) => t.name === codeType)?.values ?? []);
  const keys = billId === null ? [] : (draft.keys[billId] ?? []);
  const typeLabels = Object.fromEntries(typeNames.map((n) => [n, n])) as Record<string, string>;
  // A switch that would clear bills' keys waits for the user's word.
  const [switching, setSwitching] = useState<{ to: MappingDraft; what: string } | null>(null);
  const switchTo = (to: MappingDraft, what: string) => {
    if (to === draft) return;
    if (billsWithKeys(draft).length === 0) setDraft(to);
    else setSwitching({ to, what });
  };
  const billName = (id: number) => {
    const b = bills.find((x) => x.id === id);
    return b ? `bill ${b.no}${b.name ? ` (${b.name})` : ""}` : "a bill no longer listed";
  };
  const keyLabel = (key: string) => `"${options.find((o) => o.key === key)?.label ?? key}"`;
  const overlaps = overlapsOf(
    draft,
    bills.map((b) => b.id),
    mapping.wbs,
  );

  const save = () =>
    saving.run(async () =>
      changeValue(
        await props.save((version) =>
          saveScheduleMapping({
            projectId: props.projectId,
            version,
            mapBy: draft.mapBy,
            codeType: draft.mapBy === "code" ? codeType : draft.codeType,
            map: billMaps(draft),
          }),
        ),
      ),
    );

  return (
    <section className="sch-mapping" aria-label="Mapping" data-testid="mapping">
      <h3 className="sch-heading">Mapping of bills to the schedule</h3>
      {mapping.scheduleId === null && <p className="muted">Import a schedule to map bills to its WBS or activity codes.</p>}
      <div className="sch-map-bar">
        <SelectField
          label="Map"
          value={draft.mapBy}
          values={MAP_BY_VALUES}
          labels={MAP_BY_LABELS}
          disabled={!props.canWrite}
          onChange={(v) => switchTo(withMapBy(draft, v), `Switching to "${labelOf(MAP_BY_LABELS, v)}"`)}
        />
        {draft.mapBy === "code" && typeNames.length > 0 && (
          <SelectField
            label="Code type"
            value={codeType}
            values={typeNames}
            labels={typeLabels}
            disabled={!props.canWrite}
            onChange={(v) => switchTo(withCodeType(draft, v), `Switching to the code type "${v}"`)}
          />
        )}
        <span className="aw-bar-spacer" />
        {props.canWrite && (
          <button type="button" className="btn btn-primary" disabled={saving.busy} onClick={() => void save()}>
            Save mapping
          </button>
        )}
      </div>
      <Notice tone="error" testId="mapping-error">
        {saving.error}
      </Notice>
      {overlaps.length > 0 && (
        <Notice tone="warn" testId="mapping-overlaps">
          <ul className="sch-overlaps">
            {overlaps.map((o) => (
              <li key={`${o.billId}:${o.key}:${o.otherBillId}:${o.otherKey}`}>
                {o.key === o.otherKey
                  ? `${keyLabel(o.key)} is mapped to ${billName(o.billId)} and to ${billName(o.otherBillId)}: its activities count in both bills.`
                  : `${keyLabel(o.key)} of ${billName(o.billId)} lies under ${keyLabel(o.otherKey)} of ${billName(o.otherBillId)}: its activities count in both bills.`}
              </li>
            ))}
          </ul>
        </Notice>
      )}
      <div className="sch-map-split">
        <table className="grid" aria-label="Bills" data-testid="map-bills">
          <thead>
            <tr>
              <th>Bill</th>
              <th>Name</th>
              <th className="num">Keys</th>
              <th className="num">Mapped cost</th>
            </tr>
          </thead>
          <tbody>
            {bills.map((b) => (
              <tr key={b.id} data-bill={b.no} aria-selected={b.id === billId} onClick={() => setBillId(b.id)}>
                <td className="mono">{b.no}</td>
                <td>{b.name}</td>
                <td className="num">{(draft.keys[b.id] ?? []).length}</td>
                <td className="num mono" data-testid="mapped-cost">
                  {money(mappedCostOf(mapping, b.id))}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
        <ul className="sch-options" aria-label={draft.mapBy === "wbs" ? "WBS" : "Code values"} data-testid="map-options">
          {options.map((o, i) => (
            <li key={`${o.key}-${i}`} style={{ paddingLeft: `${o.depth * 16}px` }}>
              <label>
                <input
                  type="checkbox"
                  checked={keys.includes(o.key)}
                  disabled={!props.canWrite || billId === null}
                  onChange={() => billId !== null && setDraft(toggleKey(draft, billId, o.key))}
                />
                <span>{o.label}</span>
                <span className="num mono">{money(o.cost)}</span>
              </label>
            </li>
          ))}
        </ul>
      </div>
      <p className="muted sch-cost-note" data-testid="cost-note">
        Beside a WBS node or code value: the planned cost of its activities (with those below it). Mapped cost: what the bill's activities carry spread over months,
        so an activity without monthly cost loading counts beside its node but not in the bill.
      </p>
      {switching && (
        <ConfirmDialog
          title="Change the mapping"
          text={`${switching.what} clears the keys of ${billsWithKeys(draft).map(billName).join(", ")}. The saved mapping stays as it is until you save.`}
          action="Clear and switch"
          run={async () => setDraft(switching.to)}
          onDone={() => setSwitching(null)}
          onClose={() => setSwitching(null)}
        />
      )}
    </section>
  );
}
