// The question before a deletion in the codes window: what goes and how many
// items lose it. A code, a field or a resource leaves every item that carries
// it, so nothing here is deleted on one click.
import { useState, type ReactNode } from "react";
import { ConfirmDialog } from "../../lib/ui/ConfirmDialog";

export interface DeleteAsk {
  title: string;
  text: string;
  action: string;
  run: () => Promise<unknown>;
}

// The dialog to render and the function that opens it; `onDone` runs after the
// deletion went through (the tab lists again).
export function useDeleteAsk(onDone: () => void): [ReactNode, (ask: DeleteAsk) => void] {
  const [ask, setAsk] = useState<DeleteAsk | null>(null);
  const dialog = ask && (
    <ConfirmDialog
      title={ask.title}
      text={ask.text}
      action={ask.action}
      run={ask.run}
      onDone={() => {
        setAsk(null);
        onDone();
      }}
      onClose={() => setAsk(null)}
    />
  );
  return [dialog, setAsk];
}
