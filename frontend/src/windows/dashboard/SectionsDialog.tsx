// The dashboard's section chooser: which sections show and in what order,
// with two presets. Apply keeps the ticked lines in the listed order.
import { useState } from "react";
import { Dialog } from "../../lib/ui/Dialog";
import { DialogButtons } from "../../lib/ui/FormDialog";
import { allLines, chooserLines, executiveLines, moveLine, sectionTitle, type ChooserLine } from "./dashboardModel";

export function SectionsDialog(props: { visible: string[]; onApply: (keys: string[]) => void; onClose: () => void }) {
  const [lines, setLines] = useState<ChooserLine[]>(() => chooserLines(props.visible));
  const tick = (i: number, on: boolean) => setLines((ls) => ls.map((l, j) => (j === i ? { ...l, ticked: on } : l)));
  return (
    <Dialog
      title="Sections"
      width={480}
      onClose={props.onClose}
      testId="sections-dialog"
      footer={
        <>
          <button type="button" className="btn" onClick={() => setLines(executiveLines())}>
            Executive view
          </button>
          <button type="button" className="btn" onClick={() => setLines(allLines())}>
            Show all
          </button>
          <DialogButtons action="Apply" onCancel={props.onClose} onAction={() => props.onApply(lines.filter((l) => l.ticked).map((l) => l.key))} />
        </>
      }
    >
      <ul className="dash-section-list">
        {lines.map((l, i) => (
          <li key={l.key}>
            <label className="check">
              <input type="checkbox" checked={l.ticked} onChange={(e) => tick(i, e.target.checked)} />
              {sectionTitle(l.key)}
            </label>
            <button type="button" className="btn btn-small" aria-label={`Move ${sectionTitle(l.key)} up`} onClick={() => setLines((ls) => moveLine(ls, i, -1))}>
              ↑
            </button>
            <button type="button" className="btn btn-small" aria-label={`Move ${sectionTitle(l.key)} down`} onClick={() => setLines((ls) => moveLine(ls, i, 1))}>
              ↓
            </button>
          </li>
        ))}
      </ul>
    </Dialog>
  );
}
