// A dialog's form over a stored record that the window reads again while the
// dialog is open (the reload after a newer copy met a save, a visit to
// another window): each field the user has not touched follows the record as
// now stored, each one typed over keeps what was typed, so a second save
// sends the user's changes over the latest copy rather than the copy the
// dialog opened on.
import { useEffect, useState } from "react";
import { followStored, typedFrom, type Typed } from "./followStored";

export interface TypedForm<T> {
  form: T;
  set<K extends keyof T>(key: K): (value: T[K]) => void;
  update(next: (form: T) => T): void;
}

// `stored` is the record's form as the window now holds it; it may be a new
// object at every render, only a change of its values counts.
export function useTypedForm<T extends object>(stored: T): TypedForm<T> {
  const [state, setState] = useState<Typed<T>>(() => typedFrom(stored));
  const key = JSON.stringify(stored);
  useEffect(() => setState((s) => (JSON.stringify(s.base) === key ? s : followStored(s, stored))), [key]);
  return {
    form: state.typed,
    set: (key) => (value) => setState((s) => ({ ...s, typed: { ...s.typed, [key]: value } })),
    update: (next) => setState((s) => ({ ...s, typed: next(s.typed) })),
  };
}

// The record a dialog opened on as the window now holds it: read again, or
// as it was when the window no longer lists it (deleted meanwhile).
export function latestOf<T extends { id: number | null }>(rows: readonly T[] | null | undefined, row: T): T;
export function latestOf<T extends { id: number | null }>(rows: readonly T[] | null | undefined, row: T | null): T | null;
export function latestOf<T extends { id: number | null }>(rows: readonly T[] | null | undefined, row: T | null): T | null {
  if (row === null || row.id === null) return row;
  return rows?.find((r) => r.id === row.id) ?? row;
}
