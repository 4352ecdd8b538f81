// Assigning BoQ items: the project's bills and items as a tree, summary items
// shown but not pickable, and one split (a percentage of each item or a fixed
// quantity) for every line made.
import { useMemo, useState } from "react";
import { assignScItems, listItemChoices, loadBoq, type ItemChoice, type ItemRow } from "../../generated/bindings";
import { liveChoices } from "../../lib/itemChoices";
import { useShell } from "../../lib/shellApi";
import { changeValue, type ChangeOutcome } from "../../lib/projectVersion";
import { useAsync } from "../../lib/useAsync";
import { DecimalField } from "../../lib/ui/Field";
import { FormDialog } from "../../lib/ui/FormDialog";
import { useSubmit } from "../../lib/useSubmit";
import { figure } from "./subcontractsText";
import { rateText } from "../../lib/decimalText";

interface TreeRow {
  key: string;
  depth: number;
  bill?: string;
  item?: ItemChoice;
}

// Bills in their order, each followed by its items depth first; `items` come
// in bill then item order, as the item list gives them.
export function itemTree(items: ItemChoice[]): TreeRow[] {
  const children = new Map<string, ItemChoice[]>();
  const bills: ItemChoice[] = [];
  for (const i of items) {
    const key = i.parentId === null ? `b${i.billId}` : `i${i.parentId}`;
    if (i.parentId === null && !children.has(key)) bills.push(i);
    children.set(key, [...(children.get(key) ?? []), i]);
  }
  const out: TreeRow[] = [];
  const walk = (list: ItemChoice[], depth: number) => {
    for (const i of list) {
      out.push({ key: `i${i.id}`, depth, item: i });
      walk(children.get(`i${i.id}`) ?? [], depth + 1);
    }
  };
  for (const b of bills) {
    out.push({ key: `b${b.billId}`, depth: 0, bill: b.bill });
    walk(children.get(`b${b.billId}`) ?? [], 1);
  }
  return out;
}

export function AssignDialog(props: {
  projectId: number;
  subcontractId: number;
  change: <R>(run: (version: number) => Promise<R>) => Promise<ChangeOutcome<R>>;
  notice: string | null;
  onSaved: (count: number) => void;
  onClose: () => void;
}) {
  // The items by this window's own right; their quantities and rates only
  // where the user may also read the BoQ.
  const seesBoq = useShell().access("boq") !== "none";
  const choices = useAsync(() => listItemChoices({ projectId: props.projectId, window: "subcontractors" }));
  const boq = useAsync(() => (seesBoq ? loadBoq({ projectId: props.projectId }) : Promise.resolve(null)));
  // Only live items are assigned; the deleted ones lines still name stay out.
  const tree = useMemo(() => itemTree(liveChoices(choices.value ?? null)), [choices.value]);
  const figures = useMemo(() => new Map<number, ItemRow>((boq.value?.items ?? []).map((i) => [i.id, i])), [boq.value]);
  const [picked, setPicked] = useState<number[]>([]);
  const [splitPct, setSplitPct] = useState("");
  const [splitQty, setSplitQty] = useState("");
  const s = useSubmit({ leaves: true });

  const toggle = (id: number) => setPicked((p) => (p.includes(id) ? p.filter((x) => x !== id) : [...p, id]));
  const submit = () => {
    // Lines follow the order of the BoQ, whatever order the items were ticked in.
    const itemIds = tree.filter((r) => r.item && picked.includes(r.item.id)).map((r) => r.item!.id);
    void s.run(async () =>
      props.onSaved(
        changeValue(
          await props.change((version) =>
            assignScItems({
              subcontractId: props.subcontractId,
              version,
              itemIds,
              splitPct: splitPct.trim() === "" ? null : splitPct,
              splitQty: splitQty.trim() === "" ? null : splitQty,
            }),
          ),
        ),
      ),
    );
  };

  return (
    <FormDialog
      title="Assign BOQ items"
      testId="assign-dialog"
      width={720}
      action={`Assign ${picked.length} item${picked.length === 1 ? "" : "s"}`}
      disabled={picked.length === 0}
      busy={s.busy}
      notice={props.notice}
      error={s.error ?? choices.error ?? boq.error}
      onSubmit={submit}
      onClose={props.onClose}
    >
      <div className="form-grid">
        <DecimalField label="Split %" value={splitPct} onChange={setSplitPct} unit="%" autoFocus placeholder="Whole item" />
        <DecimalField label="Split quantity" value={splitQty} onChange={setSplitQty} placeholder="Or a fixed quantity" />
      </div>
      <div className="sc-tree" data-testid="assign-tree">
        {tree.map((r) =>
          r.bill !== undefined ? (
            <div key={r.key} className="sc-tree-bill">
              {r.bill}
            </div>
          ) : (
            <label key={r.key} className={`sc-tree-item${r.item!.isSummary ? " muted" : ""}`} style={{ paddingLeft: `${r.depth}em` }} data-item={r.item!.ref}>
              <input type="checkbox" disabled={r.item!.isSummary} checked={picked.includes(r.item!.id)} onChange={() => toggle(r.item!.id)} />
              <span className="mono">{r.item!.ref}</span> {r.item!.description}
              {!r.item!.isSummary && figures.has(r.item!.id) && (
                <span className="muted mono">
                  {" "}
                  {figure(figures.get(r.item!.id)!.qty)} {r.item!.unit} @ {rateText(figures.get(r.item!.id)!.rate)}
                </span>
              )}
            </label>
          ),
        )}
      </div>
    </FormDialog>
  );
}
