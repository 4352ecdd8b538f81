import { useEffect, useState } from "react";
import { errorMessage } from "./errors";
import { useWindowShown } from "./shellApi";

// The value of a promise as render state; a newer key drops older answers.
// Read again when the window comes back into sight.
export function useAsync<T>(load: () => Promise<T>, key: unknown = null): { value: T | null; error: string | null } {
  const [state, setState] = useState<{ value: T | null; error: string | null }>({ value: null, error: null });
  const { returns } = useWindowShown();
  useEffect(() => {
    let live = true;
    load().then(
      (value) => live && setState({ value, error: null }),
      (e) => live && setState({ value: null, error: errorMessage(e) }),
    );
    return () => {
      live = false;
    };
  }, [key, returns]);
  return state;
}
