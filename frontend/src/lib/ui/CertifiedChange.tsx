// The question before a write to items that applications already sent out
// rely on, and a hook for windows that write items' rates or quantities:
// `ask` answers true at once when there is nothing to ask, else once the
// user has chosen; the window renders `dialog`.
import { useCallback, useState, type ReactNode } from "react";
import type { ProposedItem } from "../../generated/bindings";
import { certifiedQuestion } from "../certifiedChange";
import { Dialog } from "./Dialog";

export function ConfirmCertifiedChange(props: { warning: string; onConfirm(): void; onClose(): void }) {
  return (
    <Dialog
      title="Change a certified item"
      testId="certified-change-dialog"
      onClose={props.onClose}
      footer={
        <>
          <button type="button" className="btn" onClick={props.onClose}>
            Cancel
          </button>
          <button type="button" className="btn btn-primary" onClick={props.onConfirm}>
            Change
          </button>
        </>
      }
    >
      <p role="alert">{props.warning}</p>
    </Dialog>
  );
}

// An item the question may name, by its reference (or description).
export interface AskedItem {
  id: number;
  name: string;
}

export function useCertifiedAsk(projectId: number | null): {
  ask(items: readonly AskedItem[], proposed: readonly ProposedItem[]): Promise<boolean>;
  dialog: ReactNode;
} {
  const [asking, setAsking] = useState<{ text: string; answer(yes: boolean): void } | null>(null);
  const ask = useCallback(
    async (items: readonly AskedItem[], proposed: readonly ProposedItem[]) => {
      if (projectId === null || items.length === 0) return true;
      const names = new Map(items.map((i) => [i.id, i.name]));
      const text = await certifiedQuestion(
        projectId,
        items.map((i) => i.id),
        (id) => names.get(id) ?? String(id),
        proposed,
      );
      if (!text) return true;
      return new Promise<boolean>((resolve) =>
        setAsking({
          text,
          answer: (yes) => {
            setAsking(null);
            resolve(yes);
          },
        }),
      );
    },
    [projectId],
  );
  const dialog = asking && <ConfirmCertifiedChange warning={asking.text} onConfirm={() => asking.answer(true)} onClose={() => asking.answer(false)} />;
  return { ask, dialog };
}
