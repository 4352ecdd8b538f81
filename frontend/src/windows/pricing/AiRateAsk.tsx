// One item's rate from the AI assistant: asked on demand, shown with the
// model's reasoning, and written into the BoQ only when the user takes it.
import { useState } from "react";
import { aiSuggestRate, type AiRate } from "../../generated/bindings";
import { rateText } from "../../lib/decimalText";
import type { Assistant } from "../../lib/useAssistant";
import { useSubmit } from "../../lib/useSubmit";

export function AiRateAsk(props: {
  assistant: Assistant;
  projectId: number;
  itemId: number;
  itemRef: string;
  canWrite: boolean;
  onUse: (rate: string) => Promise<void>;
}) {
  const [answer, setAnswer] = useState<AiRate | null>(null);
  const acting = useSubmit();
  const ask = () =>
    void acting.run(async () => {
      setAnswer(null);
      setAnswer(await props.assistant.call(() => aiSuggestRate({ projectId: props.projectId, itemId: props.itemId })));
    });
  return (
    <div className="pricing-ai" data-testid="ai-rate" data-item={props.itemRef}>
      <button type="button" className="btn" disabled={acting.busy} onClick={ask} aria-label={`Ask the AI assistant about ${props.itemRef}`}>
        {acting.busy ? "Asking…" : "Ask the AI assistant"}
      </button>
      {acting.error && <span className="pricing-ai-error">{acting.error}</span>}
      {answer && (
        <span className="pricing-ai-answer">
          <span className="num mono">{rateText(answer.rate)}</span> <span className="wrap">{answer.reasoning}</span>{" "}
          {props.canWrite && (
            <button type="button" className="btn" disabled={acting.busy} onClick={() => void acting.run(() => props.onUse(answer.rate))}>
              Use this rate
            </button>
          )}
        </span>
      )}
    </div>
  );
}
