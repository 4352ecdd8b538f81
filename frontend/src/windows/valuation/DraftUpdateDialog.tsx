// Refreshes the applied quantities of a draft payment application from one
// of the project's sources, under the project's version lock.
import { useEffect, useState } from "react";
import { listPeriods, updateDraft, type DraftUpdate, type PeriodSummary, DRAFT_SOURCE_VALUES, type DraftSource } from "../../generated/bindings";
import { errorMessage } from "../../lib/errors";
import { changeValue, type ChangeOutcome } from "../../lib/projectVersion";
import { Labelled, SelectField } from "../../lib/ui/Field";
import { FormDialog } from "../../lib/ui/FormDialog";
import { useSubmit } from "../../lib/useSubmit";
import { DRAFT_SOURCE_LABELS } from "../../lib/labels";
import { draftUpdateMessage } from "./applicationModel";

export function DraftUpdateDialog(props: {
  projectId: number;
  change: (run: (version: number) => Promise<DraftUpdate>) => Promise<ChangeOutcome<DraftUpdate>>;
  notice: string | null;
  onDone: (message: string) => void;
  onClose: () => void;
}) {
  const [drafts, setDrafts] = useState<PeriodSummary[] | null>(null);
  const [periodId, setPeriodId] = useState<number | null>(null);
  const [source, setSource] = useState<DraftSource>("measurement");
  const [loadError, setLoadError] = useState<string | null>(null);
  const s = useSubmit({ leaves: true });

  useEffect(() => {
    listPeriods({ projectId: props.projectId })
      .then((v) => {
        const d = v.periods.filter((p) => p.status === "draft");
        setDrafts(d);
        setPeriodId(d.length > 0 ? d[d.length - 1].id : null);
      })
      .catch((e: unknown) => setLoadError(errorMessage(e)));
  }, [props.projectId]);

  const submit = () =>
    void s.run(async () => {
      if (periodId === null) throw new Error("The project has no draft application to update.");
      const done = changeValue(await props.change((version) => updateDraft({ periodId, version, source })));
      props.onDone(draftUpdateMessage(done));
    });

  return (
    <FormDialog
      title="Update draft from…"
      testId="draft-update-dialog"
      width={480}
      action="Update draft"
      busy={s.busy}
      notice={props.notice}
      error={s.error ?? loadError}
      onSubmit={submit}
      onClose={props.onClose}
    >
      <div className="form-grid">
        <Labelled label="Application">
          <select className="input" autoFocus value={periodId ?? ""} onChange={(e) => setPeriodId(e.target.value === "" ? null : Number(e.target.value))}>
            {drafts?.length === 0 && <option value="">No draft application</option>}
            {drafts?.map((p) => (
              <option key={p.id} value={p.id}>
                No. {p.no} – cut-off {p.cutoff}
              </option>
            ))}
          </select>
        </Labelled>
        <SelectField label="Source" value={source} values={DRAFT_SOURCE_VALUES} labels={DRAFT_SOURCE_LABELS} onChange={setSource} />
      </div>
    </FormDialog>
  );
}
