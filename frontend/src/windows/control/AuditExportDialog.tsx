// Exporting an audit run: Excel (the findings workbook, always in English) or
// PDF (the report in the language chosen), then where to save it.
import { useState } from "react";
import { exportCommercialAudit, EXPORT_FORMAT_VALUES, REPORT_LANG_VALUES, type AuditRun, type ExportFormat, type ReportLang } from "../../generated/bindings";
import { PDF_FILES, XLSX_FILES } from "../../lib/fileDialogs";
import { EXPORT_FORMAT_LABELS, REPORT_LANG_LABELS } from "../../lib/labels";
import { fileName } from "../../lib/paths";
import { useShell } from "../../lib/shellApi";
import { SelectField } from "../../lib/ui/Field";
import { FormDialog } from "../../lib/ui/FormDialog";
import { useSubmit } from "../../lib/useSubmit";

export function AuditExportDialog(props: { run: AuditRun; projectCode: string; onClose: () => void }) {
  const shell = useShell();
  const [format, setFormat] = useState<ExportFormat>("xlsx");
  const [lang, setLang] = useState<ReportLang>("en");
  const acting = useSubmit();
  const pdf = format === "pdf";

  const submit = async () => {
    acting.setError(null);
    const path = await shell.saveFile({
      title: pdf ? "Export PDF" : "Export to Excel",
      defaultName: `${props.projectCode} commercial audit ${props.run.cutoff}.${pdf ? "pdf" : "xlsx"}`,
      filters: [pdf ? PDF_FILES : XLSX_FILES],
      confirm: "Export",
    });
    if (path === null) return;
    const done = await acting.run(async () => {
      await exportCommercialAudit({ runId: props.run.id, format, lang: pdf ? lang : "en", path });
      shell.notify(`Exported ${fileName(path)}.`);
    });
    if (done) props.onClose();
  };

  return (
    <FormDialog
      title="Export the audit"
      testId="audit-export-dialog"
      action="Export…"
      onSubmit={() => void submit()}
      onClose={props.onClose}
      busy={acting.busy}
      error={acting.error}
    >
      <SelectField label="Format" value={format} values={EXPORT_FORMAT_VALUES} labels={EXPORT_FORMAT_LABELS} onChange={setFormat} />
      <SelectField label="Language" value={lang} values={REPORT_LANG_VALUES} labels={REPORT_LANG_LABELS} onChange={setLang} disabled={!pdf} />
      {!pdf && <p className="field-note">The workbook is always in English.</p>}
    </FormDialog>
  );
}
