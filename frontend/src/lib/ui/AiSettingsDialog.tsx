// The user's assistant settings: switched on or off, the request format, the
// endpoint, the model, the answer length and the key. The key is typed into
// its password field only and sent once; an empty field keeps the stored key.
// Ask AI opens it from its tool row, the shell from Tools; the settings are the
// user's own, so any signed-in user may keep them.
import { useEffect, useState } from "react";
import { getAiSettings, saveAiSettings, type AiSettings } from "../../generated/bindings";
import { errorMessage } from "../errors";
import { AI_STYLE_LABELS, AI_STYLES, type AiStyle } from "../labels";
import { useSubmit } from "../useSubmit";
import { optionalWholeOf } from "../fieldRules";
import { Field, SelectField, WholeField } from "./Field";
import { FormDialog } from "./FormDialog";

export const SETTINGS_NOTE =
  "The AI assistant is optional. When it is off or cannot be reached, every feature still works by hand. Your API key is kept in this computer's credential store, never in the workspace.";

export const TOKENS_LABEL = "Maximum tokens per answer";

// Blank goes as 0, which the back end raises to its least; other text that
// is not a whole number is refused in words before anything is sent.
export function tokensOf(text: string): number {
  return optionalWholeOf(TOKENS_LABEL, text) ?? 0;
}

// The key field's text goes only when something was typed.
export function keyToSend(typed: string): string | null {
  return typed === "" ? null : typed;
}

export function AiSettingsDialog(props: { onClose: () => void }) {
  const [settings, setSettings] = useState<AiSettings | null>(null);
  const [tokens, setTokens] = useState("");
  const [key, setKey] = useState("");
  const [loadError, setLoadError] = useState<string | null>(null);
  const s = useSubmit({ leaves: true });

  useEffect(() => {
    getAiSettings().then(
      (loaded) => {
        setSettings(loaded);
        setTokens(String(loaded.maxTokens));
      },
      (e) => setLoadError(errorMessage(e)),
    );
  }, []);

  const set = <K extends keyof AiSettings>(k: K, v: AiSettings[K]) => setSettings((c) => (c ? { ...c, [k]: v } : c));
  const save = () =>
    void s.run(async () => {
      if (!settings) return;
      await saveAiSettings({ settings: { ...settings, maxTokens: tokensOf(tokens) }, apiKey: keyToSend(key) });
      props.onClose();
    });
  const style: AiStyle = settings?.style === "messages" ? "messages" : "chat";

  return (
    <FormDialog
      title="AI assistant settings"
      testId="ai-settings"
      width={560}
      action="Save"
      onSubmit={save}
      onClose={props.onClose}
      busy={s.busy}
      disabled={!settings}
      error={s.error ?? loadError}
    >
      <p className="muted">{SETTINGS_NOTE}</p>
      {settings && (
        <div className="ai-settings-fields">
          <label className="check">
            <input type="checkbox" checked={settings.enabled} onChange={(e) => set("enabled", e.target.checked)} /> Use the AI assistant
          </label>
          <Field label="Endpoint (https address of the service)" value={settings.endpoint} onChange={(v) => set("endpoint", v)} placeholder="https://…" mono />
          <SelectField label="Request format" value={style} values={AI_STYLES} labels={AI_STYLE_LABELS} onChange={(v) => set("style", v)} />
          <Field label="Model" value={settings.model} onChange={(v) => set("model", v)} mono />
          <WholeField optional label={TOKENS_LABEL} value={tokens} onChange={setTokens} />
          <Field
            label={settings.hasKey ? "API key (stored — type to replace)" : "API key"}
            type="password"
            autoComplete="off"
            value={key}
            onChange={setKey}
            placeholder={settings.hasKey ? "••••••••" : undefined}
          />
        </div>
      )}
    </FormDialog>
  );
}
