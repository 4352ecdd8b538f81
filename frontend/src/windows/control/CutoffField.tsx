// The cut-off of a cost-control view: typed freely, applied on Enter or
// with Show; an empty box means today.
import { useState } from "react";
import { DateField } from "../../lib/ui/Field";

export function CutoffField(props: { applied: string; onApply: (cutoff: string) => void }) {
  const [typed, setTyped] = useState(props.applied);
  return (
    <form
      className="ctl-cutoff"
      onSubmit={(e) => {
        e.preventDefault();
        props.onApply(typed.trim());
      }}
    >
      <DateField label="Cut-off" value={typed} onChange={setTyped} title="Empty means today" />
      <button type="submit" className="btn">
        Show
      </button>
    </form>
  );
}
