// Find in the grid as a spreadsheet does (Ctrl+F): the next or the previous
// cell, among the rows and columns shown, whose text as shown holds the
// words; the grid makes it the active cell. Enter finds the next one,
// Shift+Enter the previous, Escape closes.
import { useEffect, useRef, useState } from "react";

export interface FindTarget {
  row: string;
  col: string;
}

// The cells in the grid's order, each with its text as shown.
export type FindCell = FindTarget & { text: string };

// From the cell after (or before) `from`, round the end, to the first whose text passes.
export function findCellBy(cells: FindCell[], test: (text: string) => boolean, from: FindTarget | null, back: boolean): FindTarget | null {
  const at = from ? cells.findIndex((c) => c.row === from.row && c.col === from.col) : -1;
  for (let step = 1; step <= cells.length; step++) {
    const i = (((back ? at - step : at + step) % cells.length) + cells.length) % cells.length;
    if (test(cells[i].text)) return { row: cells[i].row, col: cells[i].col };
  }
  return null;
}

// The same for the first cell holding `text`, in any letter case.
export function findCell(cells: FindCell[], text: string, from: FindTarget | null, back: boolean): FindTarget | null {
  const needle = text.trim().toLocaleLowerCase();
  return needle ? findCellBy(cells, (t) => t.toLocaleLowerCase().includes(needle), from, back) : null;
}

export function FindBar(props: { onFind(text: string, back: boolean): boolean; onClose(): void }) {
  const [text, setText] = useState("");
  const [missing, setMissing] = useState(false);
  const box = useRef<HTMLInputElement>(null);
  useEffect(() => box.current?.focus(), []);
  const go = (back: boolean) => setMissing(!props.onFind(text, back));
  return (
    <div className="aw-bar boq-find" role="search" aria-label="Find">
      <label className="boq-pick">
        <span>Find</span>
        <input
          ref={box}
          className="input"
          value={text}
          aria-invalid={missing || undefined}
          onChange={(e) => {
            setText(e.target.value);
            setMissing(false);
          }}
          onKeyDown={(e) => {
            if (e.key === "Enter") {
              e.preventDefault();
              go(e.shiftKey);
            } else if (e.key === "Escape") {
              e.preventDefault();
              props.onClose();
            }
          }}
        />
      </label>
      <button type="button" className="btn" onClick={() => go(true)}>
        Find previous
      </button>
      <button type="button" className="btn" onClick={() => go(false)}>
        Find next
      </button>
      {missing && <span className="muted">Not found.</span>}
      <span className="aw-bar-spacer" />
      <button type="button" className="btn btn-quiet" onClick={props.onClose}>
        Close
      </button>
    </div>
  );
}
