// Rate suggestions for the open project: up to three scored rates for each
// unpriced item (or each chosen item) from the rate library and the user's
// other projects; one choice per item, accepted into the BoQ as one
// undoable edit under the project's version lock. Each item can also be put
// to the AI assistant, whose rate the user may take.
import { useState } from "react";
import { acceptRates, loadBoq, suggestRates, type BoqView, type Suggestion } from "../../generated/bindings";
import { changeValue } from "../../lib/projectVersion";
import { useProjectVersion } from "../../lib/useProjectVersion";
import { useSubmit } from "../../lib/useSubmit";
import { Field, SelectField } from "../../lib/ui/Field";
import type { OpenProject } from "../../lib/shellApi";
import { rateText } from "../../lib/decimalText";
import { acceptedRates, confidenceOf, ratesWritten, toggled } from "./pricingModel";
import { SUGGESTION_SCOPE_LABELS, SUGGESTION_SCOPES, type SuggestionScope } from "../../lib/labels";
import { Notices } from "../../lib/ui/Notices";
import { useAssistant } from "../../lib/useAssistant";
import { AiRateAsk } from "./AiRateAsk";

const loadView = (projectId: number) => loadBoq({ projectId });
const versionOfView = (v: BoqView) => v.version;

export function SuggestionsTab(props: { project: OpenProject; canWrite: boolean }) {
  const boq = useProjectVersion(props.project.id, loadView, versionOfView);
  const [minimum, setMinimum] = useState("30");
  const [scope, setScope] = useState<SuggestionScope>("unpriced");
  const [chosenItems, setChosenItems] = useState<Set<number>>(new Set());
  const [suggestions, setSuggestions] = useState<Suggestion[] | null>(null);
  const [choice, setChoice] = useState<Map<number, number>>(new Map());
  const [done, setDone] = useState<string | null>(null);
  const asking = useSubmit();
  const accepting = useSubmit();
  const assistant = useAssistant();
  const items = (boq.data?.items ?? []).filter((i) => !i.isSummary);

  const suggest = () =>
    void asking.run(async () => {
      setDone(null);
      const minConfidence = confidenceOf(minimum);
      if (minConfidence === null) throw new Error("Minimum confidence must be a whole number.");
      const itemIds = scope === "chosen" ? items.filter((i) => chosenItems.has(i.id)).map((i) => i.id) : null;
      const out = await suggestRates({ projectId: props.project.id, itemIds, minConfidence });
      setSuggestions(out);
      // The best candidate of each item is chosen to begin with.
      setChoice(new Map(out.filter((s) => s.candidates.length > 0).map((s) => [s.itemId, 0])));
    });

  const rates = suggestions ? acceptedRates(suggestions, choice) : [];
  const accept = () =>
    void accepting.run(async () => {
      changeValue(await boq.change((version) => acceptRates({ projectId: props.project.id, version, rates })));
      setDone(ratesWritten(rates.length));
      setSuggestions(null);
      setChoice(new Map());
    });

  // The assistant's rate for one item, written as one undoable edit.
  const takeAiRate = async (itemId: number, rate: string) => {
    setDone(null);
    changeValue(await boq.change((version) => acceptRates({ projectId: props.project.id, version, rates: [[itemId, rate]] })));
    setDone(ratesWritten(1));
  };

  const pick = (itemId: number, k: number | null) =>
    setChoice((c) => {
      const next = new Map(c);
      if (k === null) next.delete(itemId);
      else next.set(itemId, k);
      return next;
    });

  return (
    <>
      <form
        className="aw-bar pricing-ask"
        aria-label="Suggestion options"
        onSubmit={(e) => {
          e.preventDefault();
          suggest();
        }}
      >
        <Field label="Minimum confidence" value={minimum} onChange={setMinimum} inputMode="numeric" mono autoFocus />
        <SelectField label="Items" value={scope} values={SUGGESTION_SCOPES} labels={SUGGESTION_SCOPE_LABELS} onChange={setScope} />
        <button type="submit" className="btn btn-primary" disabled={asking.busy || !boq.data || (scope === "chosen" && chosenItems.size === 0)}>
          Suggest rates
        </button>
        <span className="aw-bar-spacer" />
        {props.canWrite && suggestions && (
          <button type="button" className="btn btn-primary" disabled={accepting.busy || rates.length === 0} onClick={accept}>
            Accept {rates.length > 0 ? rates.length : ""} {rates.length === 1 ? "rate" : "rates"}
          </button>
        )}
      </form>
      <Notices conflict={boq.notice} error={asking.error ?? accepting.error ?? boq.error} errorId="tab-error" info={done} infoId="suggestions-done" />
      <div className="aw-scroll">
        {scope === "chosen" && !suggestions && (
          <ul className="pricing-choose" aria-label="Items to suggest for">
            {items.map((i) => (
              <li key={i.id}>
                <label>
                  <input type="checkbox" checked={chosenItems.has(i.id)} onChange={() => setChosenItems((c) => toggled(c, i.id))} />{" "}
                  <span className="mono">{i.ref}</span> {i.description}
                </label>
              </li>
            ))}
          </ul>
        )}
        {suggestions && suggestions.length === 0 && <p className="aw-empty">No item to suggest rates for.</p>}
        {suggestions && suggestions.length > 0 && (
          <table className="grid pricing-suggestions" aria-label="Rate suggestions" data-testid="suggestion-list">
            <thead>
              <tr>
                <th>Ref</th>
                <th>Description</th>
                <th>Unit</th>
                <th className="num">Rate</th>
                <th>Candidates</th>
              </tr>
            </thead>
            <tbody>
              {suggestions.map((s) => (
                <tr key={s.itemId} data-item={s.ref}>
                  <td className="mono">{s.ref}</td>
                  <td className="wrap pricing-description">{s.description}</td>
                  <td>{s.unit}</td>
                  <td className="num mono">{rateText(s.rate)}</td>
                  <td className="wrap">
                    {s.candidates.length === 0 ? (
                      <span className="muted">No match</span>
                    ) : (
                      <fieldset className="pricing-candidates" aria-label={`Candidates for ${s.ref}`}>
                        {s.candidates.map((c, k) => (
                          <label key={k} className="pricing-candidate">
                            <input
                              type="radio"
                              name={`choice-${s.itemId}`}
                              checked={choice.get(s.itemId) === k}
                              onChange={() => pick(s.itemId, k)}
                              disabled={!props.canWrite}
                            />
                            <span className="num mono pricing-rate">{rateText(c.rate)}</span> <span className="pricing-confidence">{c.confidence}%</span>
                            <span>
                              {c.description}{" "}
                              <span className="muted">
                                {c.unit} · {c.source}
                                {c.code ? ` · ${c.code}` : ""}
                              </span>
                            </span>
                          </label>
                        ))}
                        <label className="pricing-candidate muted">
                          <input
                            type="radio"
                            name={`choice-${s.itemId}`}
                            checked={!choice.has(s.itemId)}
                            onChange={() => pick(s.itemId, null)}
                            disabled={!props.canWrite}
                          />
                          Keep the current rate
                        </label>
                      </fieldset>
                    )}
                    <AiRateAsk
                      assistant={assistant}
                      projectId={props.project.id}
                      itemId={s.itemId}
                      itemRef={s.ref}
                      canWrite={props.canWrite}
                      onUse={(rate) => takeAiRate(s.itemId, rate)}
                    />
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </div>
      {assistant.dialog}
    </>
  );
}
