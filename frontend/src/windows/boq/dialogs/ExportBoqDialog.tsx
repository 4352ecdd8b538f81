// Writes the BoQ to an Excel workbook, either to read and print or with the
// hidden item keys that let the edited workbook come back as changes.
import { useState } from "react";
import { exportBoqExcel } from "../../../generated/bindings";
import { fileName } from "../../../lib/paths";
import { Dialog } from "../../../lib/ui/Dialog";
import { DialogButtons } from "../../../lib/ui/FormDialog";
import { Notice } from "../../../lib/ui/Notice";
import { useSubmit } from "../../../lib/useSubmit";
import { XLSX_FILES } from "../../../lib/fileDialogs";
import { useShell } from "../../../lib/shellApi";
import "./dialogs.css";

export function exportFileName(projectCode: string, forEditing: boolean): string {
  const base = projectCode.trim() || "BOQ";
  return forEditing ? `${base} BOQ for editing.xlsx` : `${base} BOQ.xlsx`;
}

export function ExportBoqDialog(props: { projectId: number; onClose: () => void; forEditing?: boolean }) {
  const shell = useShell();
  const [forEditing, setForEditing] = useState(props.forEditing ?? false);
  const s = useSubmit();
  const code = shell.openProjects.find((p) => p.id === props.projectId)?.code ?? "";

  const run = async () => {
    s.setError(null);
    const path = await shell.saveFile({
      title: forEditing ? "Export to Excel for editing" : "Export to Excel",
      defaultName: exportFileName(code, forEditing),
      filters: [XLSX_FILES],
      confirm: "Export",
    });
    if (path === null) return;
    await s.run(async () => {
      await exportBoqExcel({ projectId: props.projectId, path, forEditing });
      shell.notify(`Exported ${fileName(path)}.`);
      props.onClose();
    });
  };

  return (
    <Dialog
      title="Export to Excel"
      onClose={props.onClose}
      testId="export-boq-dialog"
      footer={<DialogButtons action="Export…" busy={s.busy} onCancel={props.onClose} onAction={() => void run()} />}
    >
      <Notice tone="error" testId="dialog-error">
        {s.error}
      </Notice>
      <div className="checks" role="radiogroup" aria-label="Form">
        <label className="check">
          <input type="radio" name="boq-export-form" checked={!forEditing} onChange={() => setForEditing(false)} />
          <span className="grow">Export to Excel</span>
        </label>
        <label className="check">
          <input type="radio" name="boq-export-form" checked={forEditing} onChange={() => setForEditing(true)} />
          <span className="grow">Export to Excel for editing</span>
        </label>
      </div>
    </Dialog>
  );
}
