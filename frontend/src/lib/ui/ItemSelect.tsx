// The choice of a BoQ item in a form, by its reference and description. Only
// live items are offered; the item a record links to stays chosen when it was
// deleted, named and marked so, and the record saves with the link as it is.
import type { ItemChoice } from "../../generated/bindings";
import { itemChoiceLabel } from "../itemChoices";
import { Labelled } from "./Field";

export function ItemSelect(props: { items: ItemChoice[] | null; value: number | null; onChange: (id: number | null) => void }) {
  const known = props.items ?? [];
  const live = known.filter((i) => !i.deleted);
  const chosen = props.value === null ? undefined : known.find((i) => i.id === props.value);
  const kept = chosen?.deleted ? chosen : undefined;
  // Until the items are in (or should the item not be listed at all), the
  // link is kept under a word, never its id.
  const unnamed = props.value !== null && !chosen;
  return (
    <Labelled label="BoQ item">
      <select className="input" value={props.value ?? ""} onChange={(e) => props.onChange(e.target.value === "" ? null : Number(e.target.value))}>
        <option value="">None</option>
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
