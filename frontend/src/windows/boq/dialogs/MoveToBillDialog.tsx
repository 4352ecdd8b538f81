// Moving the chosen items (with their sub-items) to the end of another bill.
// A move of an item an application sent out values is asked about on its
// way, as every such write is.
import { useState } from "react";
import type { BillRow } from "../../../generated/bindings";
import { Labelled } from "../../../lib/ui/Field";
import { FormDialog } from "../../../lib/ui/FormDialog";

export function MoveToBillDialog(props: {
  count: number;
  bills: BillRow[];
  // The bill the items are in when they are all in one; it is not offered.
  fromBillId: number | null;
  onMove(billId: number): void;
  onClose(): void;
}) {
  const offered = props.bills.filter((b) => b.id !== props.fromBillId);
  const [billId, setBillId] = useState<number | null>(offered[0]?.id ?? null);
  const what = props.count === 1 ? "the item" : `${props.count} items`;
  return (
    <FormDialog
      title="Move to bill"
      testId="move-to-bill-dialog"
      action="Move"
      busy={false}
      disabled={billId === null}
      error={offered.length === 0 ? "The project has no other bill to move them to." : null}
      onSubmit={() => billId !== null && props.onMove(billId)}
      onClose={props.onClose}
    >
      <p>{`Move ${what} with any sub-items to the end of the bill chosen. Undo brings them back.`}</p>
      <Labelled label="Bill">
        <select className="input" autoFocus value={billId ?? ""} onChange={(e) => setBillId(Number(e.target.value))}>
          {offered.map((b) => (
            <option key={b.id} value={b.id}>
              {b.no} {b.name}
            </option>
          ))}
        </select>
      </Labelled>
    </FormDialog>
  );
}
