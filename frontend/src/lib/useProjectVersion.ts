// The hook every project window uses to hold its data and the project's
// version together, and to run its changes through the version lock.
import { useCallback, useEffect, useRef, useState } from "react";
import { projectVersionOf } from "../generated/bindings";
import { errorMessage } from "./errors";
import { changeQueue, runVersionedChange, type ChangeOutcome } from "./projectVersion";
import { useOnReturn } from "./shellApi";

export interface VersionedProject<T> {
  data: T | null;
  version: number | null;
  loading: boolean;
  error: string | null;
  // The conflict text after a stale change, until the next change or clearNotice.
  notice: string | null;
  // How many times the data has been loaded, so views derived from it can
  // load again with it but not after a patch.
  loads: number;
  reload(): Promise<void>;
  change<R>(run: (version: number) => Promise<R>): Promise<ChangeOutcome<R>>;
  // A change whose answer says what changed: `adopt` applies it to the held
  // data and names the version it set, and nothing is loaded again (unless
  // there is nothing held yet, or the change met a newer copy).
  patch<R>(run: (version: number) => Promise<R>, adopt: (answer: R, data: T) => { data: T; version: number }): Promise<ChangeOutcome<R>>;
  clearNotice(): void;
}

// `versionOf` reads the version out of the loaded data for loaders that return
// it themselves (load_boq); otherwise project_version_of is asked alongside.
export function useProjectVersion<T>(projectId: number | null, load: (projectId: number) => Promise<T>, versionOf?: (data: T) => number): VersionedProject<T> {
  const [data, setData] = useState<T | null>(null);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const [version, setVersionState] = useState<number | null>(null);
  const [loads, setLoads] = useState(0);
  const versionRef = useRef<number | null>(null);
  const dataRef = useRef<T | null>(null);
  const seq = useRef(0);
  const [queue] = useState(changeQueue);
  const loadRef = useRef(load);
  const versionOfRef = useRef(versionOf);
  loadRef.current = load;
  versionOfRef.current = versionOf;

  const setVersion = (v: number | null) => {
    versionRef.current = v;
    setVersionState(v);
  };

  const reload = useCallback(async () => {
    if (projectId === null) return;
    const mine = ++seq.current;
    setLoading(true);
    try {
      const readVersion = versionOfRef.current;
      const [d, v] = await Promise.all([loadRef.current(projectId), readVersion ? Promise.resolve(null) : projectVersionOf({ projectId })]);
      // A newer load (or another project) has taken over meanwhile.
      if (mine !== seq.current) return;
      dataRef.current = d;
      setData(d);
      setLoads((n) => n + 1);
      setVersion(readVersion ? readVersion(d) : (v as number));
      setError(null);
    } catch (e) {
      if (mine === seq.current) setError(errorMessage(e));
      throw e;
    } finally {
      if (mine === seq.current) setLoading(false);
    }
  }, [projectId]);

  useEffect(() => {
    dataRef.current = null;
    setData(null);
    setVersion(null);
    setNotice(null);
    reload().catch(() => undefined);
  }, [reload]);

  // Back from another window: loaded again only when the project has moved on,
  // so a form filled from the data keeps what was typed in it.
  useOnReturn(() => {
    const held = versionRef.current;
    if (projectId === null || held === null) return;
    projectVersionOf({ projectId }).then(
      (v) => void (v !== held && reload().catch(() => undefined)),
      () => undefined,
    );
  });

  const change = useCallback(
    async <R>(run: (version: number) => Promise<R>) => {
      const out = await queue(() => {
        setNotice(null);
        return runVersionedChange({ current: () => versionRef.current, refresh: reload }, run);
      });
      if (!out.ok && out.conflict) setNotice(out.message);
      return out;
    },
    [reload],
  );

  const patch = useCallback(
    async <R>(run: (version: number) => Promise<R>, adopt: (answer: R, data: T) => { data: T; version: number }) => {
      // The answer is taken in before the next queued change reads the version.
      const out = await queue(async () => {
        setNotice(null);
        const done = await runVersionedChange({ current: () => versionRef.current, refresh: reload }, run, { reloadAfter: false });
        if (done.ok) {
          const held = dataRef.current;
          if (held === null) await reload().catch(() => undefined);
          else {
            // A load still under way would bring back figures from before the change.
            seq.current++;
            setLoading(false);
            const next = adopt(done.value, held);
            dataRef.current = next.data;
            setData(next.data);
            setVersion(next.version);
          }
        }
        return done;
      });
      if (!out.ok && out.conflict) setNotice(out.message);
      return out;
    },
    [reload],
  );

  return { data, version, loading, error, notice, loads, reload, change, patch, clearNotice: () => setNotice(null) };
}
