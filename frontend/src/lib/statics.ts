// The catalogue and the application's version never change during a run, so
// each is asked for once; a failed answer is asked for again next time.
import { appInfo, listModules, type AppInfo, type ModuleCatalogue } from "../generated/bindings";

function once<T>(load: () => Promise<T>): () => Promise<T> {
  let pending: Promise<T> | null = null;
  return () => {
    if (!pending) {
      pending = load();
      pending.catch(() => {
        pending = null;
      });
    }
    return pending;
  };
}

export const loadCatalogue: () => Promise<ModuleCatalogue> = once(() => listModules());
export const loadAppInfo: () => Promise<AppInfo> = once(() => appInfo());
