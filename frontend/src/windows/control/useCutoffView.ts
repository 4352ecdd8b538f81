// A cost-control view read to a cut-off: the view and the project's version
// held together, read again whenever another cut-off (or grouping) is applied.
import { useCallback, useEffect, useRef } from "react";
import { useProjectVersion } from "../../lib/useProjectVersion";

export function useCutoffView<T, P>(projectId: number, params: P, load: (projectId: number, params: P) => Promise<T>) {
  const paramsRef = useRef(params);
  paramsRef.current = params;
  const loadRef = useRef(load);
  loadRef.current = load;
  const read = useCallback((id: number) => loadRef.current(id, paramsRef.current), []);
  const view = useProjectVersion(projectId, read);

  // The first read is the hook's own; each change of the parameters reads again.
  const first = useRef(true);
  const reload = view.reload;
  const key = JSON.stringify(params);
  useEffect(() => {
    if (first.current) {
      first.current = false;
      return;
    }
    reload().catch(() => undefined);
  }, [key, reload]);
  return view;
}
