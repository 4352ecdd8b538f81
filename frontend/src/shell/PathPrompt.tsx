// Asks for a file path in words. The loopback page has no native file dialog,
// so exports and the diagnostics archive name their file here.
import { useState } from "react";
import { Field } from "../lib/ui/Field";
import { FormDialog } from "../lib/ui/FormDialog";
import type { PathPromptOptions } from "../lib/shellApi";
import { useSubmit } from "../lib/useSubmit";

export function PathPrompt(props: PathPromptOptions & { onSubmit: (path: string) => Promise<void>; onClose: () => void }) {
  const [path, setPath] = useState(props.initial);
  const s = useSubmit({ leaves: true });
  return (
    <FormDialog
      title={props.title}
      testId="path-prompt"
      width={600}
      action={props.confirm}
      busy={s.busy}
      disabled={!path.trim()}
      error={s.error}
      onSubmit={() => void s.run(() => props.onSubmit(path))}
      onClose={props.onClose}
    >
      <Field label={props.label} value={path} onChange={setPath} mono />
    </FormDialog>
  );
}
