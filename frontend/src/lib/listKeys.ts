// The keys of a list table: the arrows move the selection, Enter and Delete
// act on the selected row when the window offers that action.
import type { KeyboardEvent } from "react";

export function listKeyHandler<R>(
  rows: R[],
  index: number,
  select: (row: R) => void,
  act: { enter?: (row: R) => void; remove?: (row: R) => void } = {},
): (e: KeyboardEvent<HTMLElement>) => void {
  return (e) => {
    const selected = index >= 0 ? rows[index] : undefined;
    let j = -1;
    if (e.key === "ArrowDown") j = Math.min(index + 1, rows.length - 1);
    else if (e.key === "ArrowUp") j = Math.max(index - 1, 0);
    else if (e.key === "Enter" && selected && act.enter) act.enter(selected);
    else if (e.key === "Delete" && selected && act.remove) act.remove(selected);
    else return;
    e.preventDefault();
    if (j >= 0 && rows[j]) select(rows[j]);
  };
}
