// The choice of a BoQ item in a form, by its reference and description. Only
// live items are offered; the item a record links to stays chosen when it was
// deleted, named and marked so, and the record saves with the link as it is.
import type { ItemChoice } from "../../generated/bindings";
import { itemChoiceLabel, keptChoice, liveChoices } from "../itemChoices";
import { Labelled } from "./Field";

export function ItemSelect(props: {
  items: ItemChoice[] | null;
  value: number | null;
  onChange: (id: number | null) => void;
  label?: string;
  // The choice of no item; without it an item must be chosen.
  none?: string | null;
  className?: string;
  autoFocus?: boolean;
}) {
  const live = liveChoices(props.items);
  const chosen = props.value === null ? undefined : (props.items ?? []).find((i) => i.id === props.value);
  const kept = keptChoice(props.items, props.value);
  // Until the items are in (or should the item not be listed at all), the
  // link is kept under a word, never its id.
  const unnamed = props.value !== null && !chosen;
  const none = props.none === undefined ? "None" : props.none;
  return (
    <Labelled label={props.label ?? "BoQ item"} className={props.className}>
      <select
        className="input"
        autoFocus={props.autoFocus}
        value={props.value ?? ""}
        onChange={(e) => props.onChange(e.target.value === "" ? null : Number(e.target.value))}
      >
        {(none !== null || props.value === null) && <option value="">{none ?? "Choose an item"}</option>}
        {kept && <option value={kept.id}>{itemChoiceLabel(kept)}</option>}
        {unnamed && <option value={props.value ?? ""}>{props.items === null ? "Loading…" : "An item no longer listed"}</option>}
        {live.map((i) => (
          <option key={i.id} value={i.id}>
            {itemChoiceLabel(i)}
          </option>
        ))}
      </select>
    </Labelled>
  );
}
