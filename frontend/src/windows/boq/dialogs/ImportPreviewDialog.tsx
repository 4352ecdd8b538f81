// Reads a BoQ workbook or PDF into a preview, shows its bills and what the
// reader noticed, and saves it. The preview goes back exactly as it came, so
// what the user saw is what is stored. A PDF the reader finds no rows in can
// be read by the AI assistant instead, when the assistant is ready, whose
// preview is shown the same way.
import { useEffect, useState } from "react";
import { aiReadBoq, getAiSettings, importBoqPreview, loadBoq, previewBoqImport, type BoqView, type ImportPreview } from "../../../generated/bindings";
import { Dialog } from "../../../lib/ui/Dialog";
import { Notice } from "../../../lib/ui/Notice";
import { PDF_FILES, WORKBOOK_FILES } from "../../../lib/fileDialogs";
import { useShell } from "../../../lib/shellApi";
import { formatNumber } from "../../../lib/decimalText";
import { ImportReport } from "./ImportReport";
import { PreviewRows } from "./PreviewRows";
import { useFileStep } from "../../../lib/fileSteps";
import { useAssistant } from "../../../lib/useAssistant";
import "./dialogs.css";

export function importedNotice(n: number): string {
  return `${n} rows imported. Undo removes them in one step.`;
}

// "adds to bill {no}" when the project has a bill of that number, compared
// without regard to case; "new bill" otherwise.
export function billTarget(no: string, projectBillNos: readonly string[]): string {
  const key = no.toUpperCase();
  return projectBillNos.some((b) => b.toUpperCase() === key) ? `adds to bill ${no}` : "new bill";
}

// The assistant reads a file only when it is switched on and holds a key;
// settings that cannot be read mean it is not there to offer.
export function assistantReady(settings: unknown): boolean {
  if (typeof settings !== "object" || settings === null) return false;
  const s = settings as { enabled?: unknown; hasKey?: unknown };
  return s.enabled === true && s.hasKey === true;
}

// When the assistant is ready, the reader's preview of a PDF without rows
// comes with the question whether the assistant should read the file
// instead; otherwise the preview says what the reader found.
export function asksForAssistant(path: string, preview: ImportPreview, ready: boolean): boolean {
  return ready && preview.rows.length === 0 && path.toLowerCase().endsWith(".pdf");
}

// Why the preview cannot be saved: its first finding of severity "bad" (the
// figures of formulas saved without their results, or nothing read), in the
// words the save would refuse it with; null when it can be saved.
export function saveBlocked(preview: ImportPreview): string | null {
  const bad = preview.findings.find((f) => f.severity === "bad");
  return bad ? `${bad.area}: ${bad.text} ${bad.fix}` : null;
}

// One line of the bills table; null amounts show as "—" (not known).
export type BillLine = { no: string; name: string; items: number; computed: string | null; stated: string | null };

// The preview's bills, then every bill number the rows carry that no bill
// of the preview has, named as the save will create it, with its rows
// counted. Numbers compare as the save compares them: trimmed, any case.
export function billLines(preview: ImportPreview): BillLine[] {
  const key = (no: string) => no.trim().toUpperCase();
  const lines: BillLine[] = preview.bills.map((b) => ({
    no: b.no,
    name: b.name,
    items: b.items,
    computed: b.computed,
    stated: b.stated === "" ? null : b.stated,
  }));
  const listed = new Set(preview.bills.map((b) => key(b.no)));
  const extra = new Map<string, BillLine>();
  for (const row of preview.rows) {
    const no = row.billNo?.trim() ?? "";
    if (no === "" || listed.has(key(no))) continue;
    const line = extra.get(key(no)) ?? { no, name: `Bill ${no}`, items: 0, computed: null, stated: null };
    line.items += 1;
    extra.set(key(no), line);
  }
  return [...lines, ...extra.values()];
}

const amountText = (text: string | null) => (text === null ? "—" : formatNumber(text));

export function ImportPreviewDialog(props: {
  projectId: number;
  version: number;
  onSaved: (view: BoqView) => void;
  onClose: () => void;
  // The numbers of the project's bills; read from the project when not given.
  billNos?: string[];
}) {
  const shell = useShell();
  const [preview, setPreview] = useState<ImportPreview | null>(null);
  const [billNos, setBillNos] = useState<string[]>(props.billNos ?? []);
  const [askAssistant, setAskAssistant] = useState<ImportPreview | null>(null);
  const assistant = useAssistant();
  // A failed reading leaves no preview behind.
  const readInto = async (reading: Promise<ImportPreview>, p?: string) => {
    try {
      const pv = await reading;
      const offer = p !== undefined && asksForAssistant(p, pv, true);
      const ready = offer && assistantReady(await getAiSettings().catch(() => null));
      setAskAssistant(ready ? pv : null);
      setPreview(ready ? null : pv);
    } catch (e) {
      setPreview(null);
      throw e;
    }
  };
  const { path, error, busy, choose, run } = useFileStep({
    prompt: { title: "Import BOQ", filters: [WORKBOOK_FILES, PDF_FILES], confirm: "Preview" },
    read: (p) => readInto(previewBoqImport({ path: p }), p),
    cancelCloses: () => !preview,
    onClose: props.onClose,
  });

  useEffect(() => {
    if (props.billNos) return;
    loadBoq({ projectId: props.projectId }).then(
      (v) => setBillNos(v.bills.map((b) => b.no)),
      () => undefined,
    );
  }, [props.projectId, props.billNos]);

  const readWithAssistant = (p: string) => {
    setAskAssistant(null);
    return run(() => readInto(assistant.call(() => aiReadBoq({ path: p }))));
  };

  const save = () =>
    run(async () => {
      if (!preview) return;
      const view = await importBoqPreview({ projectId: props.projectId, version: props.version, preview });
      shell.notify(importedNotice(preview.rows.length));
      props.onSaved(view);
      props.onClose();
    });

  if (askAssistant && path) {
    return (
      <Dialog
        title="Import BOQ"
        onClose={props.onClose}
        testId="import-ask-assistant"
        footer={
          <>
            <button type="button" className="btn" onClick={props.onClose}>
              No
            </button>
            <button type="button" className="btn btn-primary" onClick={() => void readWithAssistant(path)}>
              Yes
            </button>
          </>
        }
      >
        <ImportReport findings={askAssistant.findings} />
        <p>Read the PDF with the AI assistant?</p>
      </Dialog>
    );
  }

  // Nothing shows behind the path prompt until a file is chosen.
  if (path === null && !error) return null;

  const n = preview?.rows.length ?? 0;
  // Rows of such a file are not offered for import until it is mended.
  const blocked = preview && n > 0 ? saveBlocked(preview) : null;
  return (
    <>
      <Dialog
        title="Import BOQ — preview"
        onClose={props.onClose}
        testId="import-preview-dialog"
        width={760}
        footer={
          <>
            <button type="button" className="btn" onClick={props.onClose}>
              Cancel
            </button>
            <button type="button" className="btn" disabled={busy} onClick={() => void choose()}>
              Choose another file
            </button>
            <button type="button" className="btn btn-primary" disabled={busy || n === 0 || blocked !== null} onClick={() => void save()}>
              {`Import ${n} rows`}
            </button>
          </>
        }
      >
        <Notice tone="error" testId="dialog-error">
          {error}
        </Notice>
        <Notice tone="error" testId="import-blocked">
          {blocked}
        </Notice>
        {path && <p className="mono muted">{path}</p>}
        {busy && !preview && <p className="muted">Reading…</p>}
        {preview && (
          <>
            <div className="bd-table-wrap">
              <table className="grid" data-testid="import-bills">
                <thead>
                  <tr>
                    <th>Bill</th>
                    <th className="num">Items</th>
                    <th className="num">Qty × rate</th>
                    <th className="num">Amount column</th>
                    <th></th>
                  </tr>
                </thead>
                <tbody>
                  {billLines(preview).map((b, i) => (
                    <tr key={i}>
                      <td>{b.name}</td>
                      <td className="num">{b.items}</td>
                      <td className="num mono">{amountText(b.computed)}</td>
                      <td className="num mono">{amountText(b.stated)}</td>
                      <td className="muted">{billTarget(b.no, billNos)}</td>
                    </tr>
                  ))}
                </tbody>
              </table>
            </div>
            <PreviewRows preview={preview} />
            <div className="bd-section">Import report</div>
            <ImportReport findings={preview.findings} />
          </>
        )}
      </Dialog>
      {assistant.dialog}
    </>
  );
}
