// The signed-in user's settings, read once after sign-in; a change shows at
// once and is stored in the background.
import { useCallback, useEffect, useState } from "react";
import { getUserSettings, setUserSetting } from "../generated/bindings";

export interface UserSettings {
  // Each value is the stored JSON text; null until loaded.
  values: Record<string, string> | null;
  save(key: string, value: unknown): Promise<void>;
}

export function useUserSettings(userId: number): UserSettings {
  const [values, setValues] = useState<Record<string, string> | null>(null);
  useEffect(() => {
    let live = true;
    getUserSettings().then(
      (v) => live && setValues(v),
      () => live && setValues({}),
    );
    return () => {
      live = false;
    };
  }, [userId]);
  const save = useCallback(async (key: string, value: unknown) => {
    const valueJson = JSON.stringify(value);
    setValues((v) => ({ ...(v ?? {}), [key]: valueJson }));
    await setUserSetting({ key, valueJson });
  }, []);
  return { values, save };
}
