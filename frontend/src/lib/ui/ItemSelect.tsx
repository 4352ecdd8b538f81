// The choice of a BoQ item in a form, by its reference and description. An
// item the list no longer holds (deleted meanwhile) stays chosen by its id.
import type { ItemChoice } from "../../generated/bindings";
import { Labelled } from "./Field";

export function ItemSelect(props: { items: ItemChoice[] | null; value: number | null; onChange: (id: number | null) => void }) {
  const known = props.items ?? [];
  const missing = props.value !== null && !known.some((i) => i.id === props.value);
  return (
    <Labelled label="BoQ item">
      <select className="input" value={props.value ?? ""} onChange={(e) => props.onChange(e.target.value === "" ? null : Number(e.target.value))}>
        <option value="">None</option>
        {missing && <option value={props.value ?? ""}>Item #{props.value}</option>}
        {known.map((i) => (
          <option key={i.id} value={i.id}>
            {i.ref} – {i.description}
          </option>
        ))}
      </select>
    </Labelled>
  );
}
