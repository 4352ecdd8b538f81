// Saving one position or one staff member under the project's version lock.
// A save answers the record's id; the window loads the month again, and a
// form still open follows the record as read again, keeping what was typed.
import { POSITION_UNIT_VALUES, savePosition, saveStaff, type ItemChoice, type Position, type PositionUnit, type StaffMember } from "../../generated/bindings";
import { changeValue, type ChangeOutcome } from "../../lib/projectVersion";
import { DateField, DecimalField, Field, Labelled, SelectField } from "../../lib/ui/Field";
import { FormDialog } from "../../lib/ui/FormDialog";
import { ItemSelect } from "../../lib/ui/ItemSelect";
import { useSubmit } from "../../lib/useSubmit";
import { useTypedForm } from "../../lib/useTypedForm";
import { POSITION_UNIT_LABELS } from "../../lib/labels";

type Change = (run: (version: number) => Promise<number>) => Promise<ChangeOutcome<number>>;

export function PositionDialog(props: {
  projectId: number;
  position: Position | null;
  // Items to link, when the BoQ can be read.
  items: ItemChoice[] | null;
  change: Change;
  notice: string | null;
  onSaved: () => void;
  onClose: () => void;
}) {
  const p = props.position;
  const t = useTypedForm({ title: p?.title ?? "", unit: (p?.unit as PositionUnit) ?? "day", rate: p?.rate ?? "", itemId: p?.itemId ?? null });
  const { title, unit, rate, itemId } = t.form;
  const s = useSubmit({ leaves: true });

  const submit = () =>
    void s.run(async () => {
      const position: Position = { id: p?.id ?? null, title, unit, rate, itemId };
      changeValue(await props.change((version) => savePosition({ projectId: props.projectId, version, position })));
      props.onSaved();
    });

  return (
    <FormDialog
      keepsTyped
      title={p ? "Edit position" : "New position"}
      testId="position-dialog"
      width={520}
      action={p ? "Save" : "Add position"}
      busy={s.busy}
      notice={props.notice}
      error={s.error}
      onSubmit={submit}
      onClose={props.onClose}
    >
      <div className="form-grid">
        <div className="span-2">
          <Field label="Title" value={title} onChange={t.set("title")} autoFocus />
        </div>
        <SelectField label="Unit" value={unit} values={POSITION_UNIT_VALUES} labels={POSITION_UNIT_LABELS} onChange={t.set("unit")} />
        <DecimalField label="Rate per unit" value={rate} onChange={t.set("rate")} mono />
        <div className="span-2">
          <ItemSelect items={props.items} value={itemId} onChange={t.set("itemId")} />
        </div>
      </div>
    </FormDialog>
  );
}

export function StaffDialog(props: {
  projectId: number;
  staff: StaffMember | null;
  positions: Position[];
  change: Change;
  notice: string | null;
  onSaved: () => void;
  onClose: () => void;
}) {
  const m = props.staff;
  const t = useTypedForm({
    name: m?.name ?? "",
    idNo: m?.idNo ?? "",
    positionId: m?.positionId ?? props.positions[0]?.id ?? 0,
    start: m?.start ?? "",
    end: m?.end ?? "",
  });
  const { name, idNo, positionId, start, end } = t.form;
  const s = useSubmit({ leaves: true });

  const submit = () =>
    void s.run(async () => {
      const staff: StaffMember = { id: m?.id ?? null, name, idNo, positionId, start: start || null, end: end || null };
      changeValue(await props.change((version) => saveStaff({ projectId: props.projectId, version, staff })));
      props.onSaved();
    });

  return (
    <FormDialog
      keepsTyped
      title={m ? "Edit staff member" : "New staff member"}
      testId="staff-dialog"
      width={520}
      action={m ? "Save" : "Add staff member"}
      busy={s.busy}
      notice={props.notice}
      error={s.error}
      onSubmit={submit}
      onClose={props.onClose}
    >
      <div className="form-grid">
        <Field label="Name" value={name} onChange={t.set("name")} autoFocus />
        <Field label="ID no" value={idNo} onChange={t.set("idNo")} mono />
        <div className="span-2">
          <Labelled label="Position">
            <select className="input" value={positionId} onChange={(e) => t.set("positionId")(Number(e.target.value))}>
              {props.positions.map((p) => (
                <option key={p.id} value={p.id ?? 0}>
                  {p.title}
                </option>
              ))}
            </select>
          </Labelled>
        </div>
        <DateField label="Start" value={start} onChange={t.set("start")} />
        <DateField label="End" value={end} onChange={t.set("end")} />
      </div>
    </FormDialog>
  );
}
