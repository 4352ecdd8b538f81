// A list a window (or one of its tabs) reads on opening, again after every
// change and again when the window comes back into sight; a failure shows
// above the list.
import { useCallback, useEffect, useRef, useState } from "react";
import { errorMessage } from "./errors";
import { useOnReturn } from "./shellApi";

export interface ListState<T> {
  rows: T[] | null;
  error: string | null;
  reload(): Promise<void>;
  // Runs a change and, when it went through, lists again; false when it failed.
  run(change: () => Promise<unknown>): Promise<boolean>;
}

export function useList<T>(load: () => Promise<T[]>): ListState<T> {
  const [rows, setRows] = useState<T[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const loadRef = useRef(load);
  loadRef.current = load;
  const live = useRef(true);
  // Reads can overlap (a search typed while a list is loading); only the
  // latest one's answer is shown, whichever arrives last.
  const latest = useRef(0);

  const reload = useCallback(async () => {
    const n = ++latest.current;
    try {
      const r = await loadRef.current();
      if (live.current && n === latest.current) setRows(r);
    } catch (e) {
      if (live.current && n === latest.current) setError(errorMessage(e));
    }
  }, []);

  useEffect(() => {
    live.current = true;
    void reload();
    return () => {
      live.current = false;
    };
  }, [reload]);

  // Back from another window, where the list may have changed.
  useOnReturn(() => void reload());

  const run = useCallback(
    async (change: () => Promise<unknown>) => {
      setError(null);
      try {
        await change();
      } catch (e) {
        if (live.current) setError(errorMessage(e));
        return false;
      }
      await reload();
      return true;
    },
    [reload],
  );

  return { rows, error, reload, run };
}
