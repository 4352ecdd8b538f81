// Every call to the AI assistant goes through here. The assistant refuses a
// user's first request until the user has seen what is sent ("CONSENT:"
// refusal): the dialog then lists what each feature sends; agreeing records
// the consent and repeats the request once, whose answer or error is the
// caller's. Cancelling sends nothing and shows nothing more.
import { useCallback, useRef, useState, type ReactNode } from "react";
import { acceptAiConsent } from "../generated/bindings";
import { AlreadyShown, errorMessage } from "./errors";
import { Dialog } from "./ui/Dialog";
import { DialogButtons } from "./ui/FormDialog";

export const CONSENT_TITLE = "What is sent to the AI assistant";
export const CONSENT_LEAD = "Requests go to the service set in AI assistant settings. Only what each feature needs is sent:";
export const CONSENT_LINES = [
  "Ask AI: the project's key figures, executive summary, attention points, bills and the variation, application, subcontract and claims tables — and the text of a document you attach.",
  "Contract and BOQ readers: the text of the PDF you choose.",
  "Rate suggestions: the item's reference, description and unit, and the matching rates from your rate library.",
  "Audit narratives: the audit findings and amounts at risk.",
];
export const CONSENT_CLOSE = "Nothing the assistant returns changes your data until you confirm it. You will not be asked again.";

export function isConsentRefusal(e: unknown): boolean {
  return errorMessage(e).startsWith("CONSENT:");
}

// The round without React: the request; on a consent refusal the question,
// then the consent and the request once more. A cancelled round rejects with
// AlreadyShown, which forms pass over in silence.
export async function consentRound<T>(request: () => Promise<T>, ask: () => Promise<boolean>, accept: () => Promise<unknown> = acceptAiConsent): Promise<T> {
  try {
    return await request();
  } catch (e) {
    if (!isConsentRefusal(e)) throw e;
    if (!(await ask())) throw new AlreadyShown();
    await accept();
    return request();
  }
}

export interface Assistant {
  // Runs an assistant request with the consent round around it.
  call<T>(request: () => Promise<T>): Promise<T>;
  // The consent dialog while it is asked; render it anywhere in the window.
  dialog: ReactNode;
}

export function useAssistant(): Assistant {
  const [asking, setAsking] = useState(false);
  const answer = useRef<((agreed: boolean) => void) | null>(null);
  const close = (agreed: boolean) => {
    setAsking(false);
    answer.current?.(agreed);
    answer.current = null;
  };
  const ask = useCallback(
    () =>
      new Promise<boolean>((resolve) => {
        answer.current = resolve;
        setAsking(true);
      }),
    [],
  );
  const call = useCallback(<T,>(request: () => Promise<T>) => consentRound(request, ask), [ask]);
  const dialog = asking ? (
    <Dialog
      title={CONSENT_TITLE}
      onClose={() => close(false)}
      testId="ai-consent"
      width={560}
      footer={<DialogButtons action="I agree — send" onCancel={() => close(false)} onAction={() => close(true)} />}
    >
      <p>{CONSENT_LEAD}</p>
      <ul>
        {CONSENT_LINES.map((line) => (
          <li key={line}>{line}</li>
        ))}
      </ul>
      <p>{CONSENT_CLOSE}</p>
    </Dialog>
  ) : null;
  return { call, dialog };
}
