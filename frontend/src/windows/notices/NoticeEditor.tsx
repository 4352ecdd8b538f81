// One notice in a form: its number, clause, dates, time-bar, addressee,
// status, subject, claim and letter. The fields and the letter's text with
// its placeholders sit on the left; the letter as it will read, the fields
// filled in, on the right at full height. The whole notice is sent back, the
// time-bar fields it was loaded with included; a refused or stale save leaves
// the form open as typed, and the notice read again shows in the fields not
// typed over.
import { NOTICE_STATUS_VALUES, type Notice as NoticeRecord, type NoticeStatus } from "../../generated/bindings";
import { changeValue, type ChangeOutcome } from "../../lib/projectVersion";
import { DateField, Field, Labelled, SelectField, WholeField } from "../../lib/ui/Field";
import { FormDialog } from "../../lib/ui/FormDialog";
import { useSubmit } from "../../lib/useSubmit";
import { useTypedForm } from "../../lib/useTypedForm";
import { daysOf, letterText, TIME_BAR_LABEL, withSentDate, type ClaimChoice } from "./noticesModel";
import { localToday } from "../../lib/dates";
import { NOTICE_STATUS_LABELS } from "../../lib/labels";

export function NoticeEditor(props: {
  notice: NoticeRecord;
  claims: ClaimChoice[];
  conflict: string | null;
  version: number | null;
  save: (notice: NoticeRecord) => Promise<ChangeOutcome<number>>;
  // Why the notice opens to be read only (readOnlyReason); none to edit it.
  readOnly?: string | null;
  onSaved: () => void;
  onClose: () => void;
}) {
  const t = useTypedForm({ ...props.notice, daysText: String(props.notice.days) });
  const { daysText: days, ...n } = t.form;
  const set = t.set;
  const setDays = set("daysText");
  const s = useSubmit({ leaves: true });

  const submit = () =>
    void s.run(async () => {
      changeValue(await props.save({ ...n, days: daysOf(days), date: n.date || null, eventDate: n.eventDate || null }));
      props.onSaved();
    });

  const claimValues = ["", ...props.claims.map((c) => String(c.id))];
  const claimLabels: Record<string, string> = { "": "—" };
  for (const c of props.claims) claimLabels[String(c.id)] = c.label;
  const claim = n.claimId === null ? "" : String(n.claimId);
  if (!claimValues.includes(claim)) {
    claimValues.push(claim);
    claimLabels[claim] = "A claim no longer listed";
  }
  // A status from elsewhere that the list does not know still shows.
  const statuses: string[] = [...NOTICE_STATUS_VALUES];
  const statusLabels: Record<string, string> = { ...NOTICE_STATUS_LABELS };
  if (!statuses.includes(n.status)) {
    statuses.push(n.status);
    statusLabels[n.status] = n.status;
  }

  return (
    <FormDialog
      keepsTyped
      title={props.notice.id === null ? "New notice" : `Notice ${props.notice.no}`}
      testId="notice-editor"
      width={1180}
      action="Save"
      busy={s.busy}
      notice={props.conflict}
      error={s.error}
      aside={props.version !== null && <span className="muted grow-left">Version {props.version}</span>}
      readOnly={props.readOnly}
      onSubmit={submit}
      onClose={props.onClose}
    >
      <div className="nt-editor">
        <div className="form-grid nt-editor-fields">
          <Field label="No." value={n.no} onChange={set("no")} mono autoFocus />
          <Field label="Clause" value={n.clause} onChange={set("clause")} />
          <DateField label="Event date" value={n.eventDate ?? ""} onChange={set("eventDate")} />
          <WholeField optional label={TIME_BAR_LABEL} value={days} onChange={setDays} />
          <Field label="To" value={n.recipient} onChange={set("recipient")} />
          <SelectField<string>
            label="Status"
            value={n.status}
            values={statuses}
            labels={statusLabels}
            onChange={(v) => t.update((f) => withSentDate(f, v as NoticeStatus, localToday()))}
          />
          <DateField label="Sent on" value={n.date ?? ""} onChange={set("date")} />
          <Field label="Subject" value={n.subject} onChange={set("subject")} />
          <SelectField<string>
            label="Claim (register)"
            value={claim}
            values={claimValues}
            labels={claimLabels}
            onChange={(v) => set("claimId")(v === "" ? null : Number(v))}
          />
          <div className="span-2">
            <Labelled label="Letter">
              <textarea className="input input-mono nt-letter" value={n.body} onChange={(e) => set("body")(e.target.value)} rows={8} />
            </Labelled>
            <p className="muted nt-editor-hint">
              Placeholders such as {"{{details}}"} can be replaced by typing over them. {"{{to}}"}, {"{{subject}}"}, {"{{ref}}"}, {"{{clause}}"}, {"{{date}}"} and{" "}
              {"{{event_date}}"} take the fields above, as the letter beside reads.
            </p>
          </div>
        </div>
        {/* The letter with the fields in place, following them as they are typed. */}
        <div className="nt-editor-read">
          <div className="group-label">As the letter reads</div>
          <pre className="nt-letter-read" data-testid="letter-read">
            {letterText({ ...n, date: n.date || null, eventDate: n.eventDate || null })}
          </pre>
        </div>
      </div>
    </FormDialog>
  );
}
