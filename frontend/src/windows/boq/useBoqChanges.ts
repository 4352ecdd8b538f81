// The BoQ view the window holds and the changes made to it. Changes run one
// after another, each with the version the last answer left; a cell edit or
// undo answers with a patch merged into the held view, any other change with
// the whole view, taken against the held one so that what did not change
// keeps its rows. A stale version holds the change back for the conflict
// dialog, which loads the newer copy or sends the change again.
import { useCallback, useEffect, useRef, useState } from "react";
import { loadBoq, projectVersionOf, type BoqPatch, type BoqView } from "../../generated/bindings";
import { toProblem } from "../../lib/errors";
import { useOnReturn } from "../../lib/shellApi";
import { adoptView, mergePatch } from "./boqModel";

export type Answer = { kind: "view"; view: BoqView; note?: string } | { kind: "patch"; patch: BoqPatch };

export interface Change {
  run(version: number): Promise<Answer>;
  // Where the active cell goes once the answer is in.
  after?(before: BoqView | null, now: BoqView): void;
  // A change that shows its own refusal (a cell's editor) takes it here
  // instead of the window's banner.
  refused?(message: string): void;
}

interface Conflict {
  change: Change;
  currentVersion?: number;
}

export interface BoqChanges {
  view: BoqView | null;
  // The last failed load or change, in the back end's words.
  error: string | null;
  // What the last change's answer said about itself.
  info: string | null;
  // A change is on its way.
  busy: boolean;
  // A change met a newer copy and waits for keepMine or loadNewer.
  conflict: boolean;
  reload(): Promise<void>;
  // Queues a change behind those already sent.
  run(change: Change): Promise<void>;
  // An answer a dialog got by itself (assigning codes, an import).
  apply(answer: Answer): Promise<void>;
  keepMine(): Promise<void>;
  loadNewer(): void;
}

export function useBoqChanges(projectId: number): BoqChanges {
  const [view, setView] = useState<BoqView | null>(null);
  // Answers arrive between renders; the queue reads the latest view here.
  const viewRef = useRef<BoqView | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [info, setInfo] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [conflict, setConflict] = useState<Conflict | null>(null);
  const queue = useRef<Promise<unknown>>(Promise.resolve());

  const showView = useCallback((v: BoqView) => {
    viewRef.current = v;
    setView(v);
  }, []);

  const reload = useCallback(async () => {
    try {
      performance.mark("boq:load");
      const v = await loadBoq({ projectId });
      performance.mark("boq:loaded");
      // A change answered while this load was on its way may hold a newer copy.
      if (viewRef.current && v.version < viewRef.current.version) return;
      showView(adoptView(viewRef.current, v));
      setError(null);
    } catch (e) {
      setError(toProblem(e).message);
    }
  }, [projectId, showView]);

  useEffect(() => {
    void reload();
  }, [reload]);

  // Back from another window: read again when the project has moved on.
  useOnReturn(() => {
    const held = viewRef.current;
    if (held)
      projectVersionOf({ projectId }).then(
        (v) => v !== held.version && void reload(),
        () => undefined,
      );
  });

  const apply = useCallback(
    async (answer: Answer, forceReload = false) => {
      if (answer.kind === "view") showView(adoptView(viewRef.current, answer.view));
      else if (answer.patch.reload || forceReload || !viewRef.current) await reload();
      else {
        performance.mark("boq:patch");
        showView(mergePatch(viewRef.current, answer.patch));
      }
      if (answer.kind === "view" && answer.note) setInfo(answer.note);
    },
    [reload, showView],
  );

  const enqueue = useCallback(
    (change: Change, version?: number, forceReload = false) => {
      const job = queue.current.then(async () => {
        const v = version ?? viewRef.current?.version;
        if (v === undefined) return;
        const before = viewRef.current;
        setBusy(true);
        setError(null);
        setInfo(null);
        try {
          const answer = await change.run(v);
          performance.mark("boq:answer");
          await apply(answer, forceReload);
          if (viewRef.current) change.after?.(before, viewRef.current);
        } catch (e) {
          const p = toProblem(e);
          // Declined when asked: nothing was written and there is nothing to say.
          if (p.kind === "declined") return;
          if (p.kind === "conflict") setConflict({ change, currentVersion: p.currentVersion });
          else if (change.refused) change.refused(p.message);
          else setError(p.message);
        } finally {
          setBusy(false);
        }
      });
      queue.current = job.catch(() => undefined);
      return job;
    },
    [apply],
  );

  const run = useCallback((change: Change) => enqueue(change), [enqueue]);

  const keepMine = async () => {
    const c = conflict;
    if (!c) return;
    setConflict(null);
    let v = c.currentVersion;
    if (v === undefined) {
      try {
        v = await projectVersionOf({ projectId });
      } catch (e) {
        setError(toProblem(e).message);
        return;
      }
    }
    // The held view is stale, so after the change the whole view is read again.
    await enqueue(c.change, v, true);
  };

  const loadNewer = () => {
    setConflict(null);
    void reload();
  };

  return { view, error, info, busy, conflict: conflict !== null, reload, run, apply, keepMine, loadNewer };
}
