// The user's page setup for PDF reports: paper, orientation, margin, the
// header's company or logo and texts, and the language field. The back end
// checks the paper and orientation; the logo is checked when a PDF uses it.
import { useEffect, useState } from "react";
import { getPageSetup, savePageSetup, type PageSetup } from "../../generated/bindings";
import { errorMessage } from "../../lib/errors";
import { IMAGE_FILES } from "../../lib/fileDialogs";
import { ORIENTATION_LABELS, PAPER_LABELS, REPORT_LANG_LABELS } from "../../lib/labels";
import { useShell } from "../../lib/shellApi";
import { wholeProblem } from "../../lib/fieldRules";
import { Field, Labelled } from "../../lib/ui/Field";
import { FormDialog } from "../../lib/ui/FormDialog";
import { useSubmit } from "../../lib/useSubmit";

interface Form {
  paper: string;
  orientation: string;
  margin: string;
  company: string;
  header: string;
  footer: string;
  logo: string;
  lang: string;
}

function toForm(s: PageSetup): Form {
  return { ...s, margin: String(s.marginMm), logo: s.logo ?? "" };
}

function Choice(props: { label: string; value: string; labels: Record<string, string>; onChange: (v: string) => void }) {
  const known = props.value in props.labels;
  return (
    <Labelled label={props.label}>
      <select className="input" value={props.value} onChange={(e) => props.onChange(e.target.value)}>
        {!known && <option value={props.value}>{props.value}</option>}
        {Object.entries(props.labels).map(([v, l]) => (
          <option key={v} value={v}>
            {l}
          </option>
        ))}
      </select>
    </Labelled>
  );
}

export function PageSetupDialog(props: { onClose: () => void }) {
  const shell = useShell();
  const [form, setForm] = useState<Form | null>(null);
  const s = useSubmit({ leaves: true });
  const set = (patch: Partial<Form>) => setForm((f) => (f ? { ...f, ...patch } : f));

  useEffect(() => {
    getPageSetup()
      .then((p) => setForm(toForm(p)))
      .catch((e) => s.setError(errorMessage(e)));
  }, []);

  const chooseLogo = async () => {
    const path = await shell.pickFile({ title: "Choose a logo", filters: [IMAGE_FILES], confirm: "Choose" });
    if (path !== null) set({ logo: path });
  };

  const save = () => {
    if (!form) return;
    const margin = Number(form.margin.trim());
    if (wholeProblem("Margin", form.margin) !== null) {
      s.setError("The margin must be a whole number of millimetres.");
      return;
    }
    void s
      .run(() =>
        savePageSetup({
          setup: {
            paper: form.paper,
            orientation: form.orientation,
            marginMm: margin,
            company: form.company,
            header: form.header,
            footer: form.footer,
            logo: form.logo.trim() === "" ? null : form.logo,
            lang: form.lang,
          },
        }),
      )
      .then((ok) => ok && props.onClose());
  };

  return (
    <FormDialog
      title="Page setup"
      testId="page-setup-dialog"
      width={520}
      action="Save"
      onSubmit={save}
      onClose={props.onClose}
      busy={s.busy || !form}
      error={s.error}
    >
      {form && (
        <div className="form-grid rp-setup">
          <Choice label="Paper" value={form.paper} labels={PAPER_LABELS} onChange={(v) => set({ paper: v })} />
          <Choice label="Orientation" value={form.orientation} labels={ORIENTATION_LABELS} onChange={(v) => set({ orientation: v })} />
          <Field label="Margin" unit="mm" value={form.margin} onChange={(v) => set({ margin: v })} inputMode="numeric" />
          <Field label="Company" value={form.company} onChange={(v) => set({ company: v })} />
          <Field label="Header" value={form.header} onChange={(v) => set({ header: v })} placeholder="The report's title" />
          <Field label="Footer" value={form.footer} onChange={(v) => set({ footer: v })} />
          <div className="rp-logo">
            <Field label="Logo" value={form.logo} onChange={(v) => set({ logo: v })} placeholder="None" />
            <button type="button" className="btn" onClick={() => void chooseLogo()}>
              Choose…
            </button>
          </div>
          <Choice label="Language" value={form.lang} labels={REPORT_LANG_LABELS} onChange={(v) => set({ lang: v })} />
        </div>
      )}
    </FormDialog>
  );
}
