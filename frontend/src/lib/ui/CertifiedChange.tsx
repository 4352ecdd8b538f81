// The one place a write refused for moving what applications already sent
// out value turns into the question: mounted once by the shell, it answers
// the transport's ask (invoke.ts) with the dialog, one refusal at a time.
// "Change" sends the write again, confirmed; "Cancel" leaves everything as
// it was, and the window goes on as if nothing had been sent.
import { useEffect, useRef, useState } from "react";
import type { CommandError } from "../../generated/bindings";
import { setIssuedAsker } from "../../invoke";
import { issuedQuestion, issuedTitle } from "../certifiedChange";
import { Dialog } from "./Dialog";

export function ConfirmCertifiedChange(props: { title: string; warning: string; onConfirm(): void; onClose(): void }) {
  return (
    <Dialog
      title={props.title}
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

interface Asking {
  title: string;
  text: string;
  answer(yes: boolean): void;
}

export function IssuedQuestionHost() {
  const [asking, setAsking] = useState<Asking | null>(null);
  // Refusals that arrive while one is asked wait their turn.
  const queue = useRef<Asking[]>([]);
  useEffect(() => {
    const next = () => setAsking(queue.current[0] ?? null);
    setIssuedAsker(
      (refusal: CommandError) =>
        new Promise<boolean>((resolve) => {
          const text = refusal.issued ? issuedQuestion(refusal.issued) : refusal.message;
          // Titled by what moves; a refusal that carries no figures names a certified item.
          const title = refusal.issued ? issuedTitle(refusal.issued) : "Change a certified item";
          queue.current.push({
            title,
            text,
            answer: (yes) => {
              queue.current.shift();
              next();
              resolve(yes);
            },
          });
          if (queue.current.length === 1) next();
        }),
    );
    return () => setIssuedAsker(null);
  }, []);
  if (!asking) return null;
  return <ConfirmCertifiedChange title={asking.title} warning={asking.text} onConfirm={() => asking.answer(true)} onClose={() => asking.answer(false)} />;
}
