// The items a window that links its records to BoQ items names them by, read
// by the window's own right: the live items to choose from, and the deleted
// ones its records still link to, which keep their reference marked
// "(deleted)" so no record ever shows a bare id.
import { useEffect, useState } from "react";
import { listItemChoices, type ItemChoice } from "../generated/bindings";
import { useWindowShown } from "./shellApi";

// The windows whose records link to BoQ items, each naming them by its own right.
export type LinkingWindow =
  | "measurement"
  | "attendance"
  | "expenses"
  | "milestone_payments"
  | "engineering_bill"
  | "subcontractors"
  | "rate_analysis"
  | "quotations"
  | "ps_sums"
  | "variations";

// The choices, or null until the first answer: a window shows its records'
// links only once it can name them. Read again on coming back from another
// window, where the BoQ may have changed; a failure leaves the links unnamed.
export function useItemChoices(projectId: number, window: LinkingWindow): ItemChoice[] | null {
  const [items, setItems] = useState<ItemChoice[] | null>(null);
  const { returns } = useWindowShown();
  useEffect(() => {
    let live = true;
    listItemChoices({ projectId, window })
      .then((v) => live && setItems(v.filter((i) => !i.isSummary || i.deleted)))
      .catch(() => live && setItems((known) => known ?? []));
    return () => {
      live = false;
    };
  }, [projectId, window, returns]);
  return items;
}

const DELETED = " (deleted)";

// A link as a list shows it: the item's reference, marked when the item was
// deleted; blank for no link.
export function itemRefOf(items: readonly ItemChoice[] | null, id: number | null): string {
  if (id === null) return "";
  const item = items?.find((i) => i.id === id);
  if (!item) return "";
  return item.deleted ? `${item.ref}${DELETED}` : item.ref;
}

// A link of a record that carries its item's reference as read: marked when
// the choices say the item was deleted since; the reference read otherwise.
export function linkedRefOf(items: readonly ItemChoice[] | null, id: number | null, ref: string | null): string {
  const item = id === null ? undefined : items?.find((i) => i.id === id);
  if (item?.deleted) return `${item.ref}${DELETED}`;
  return ref ?? item?.ref ?? "";
}

// The deleted item a record links to, which a form keeps chosen under its
// marked name; none for a live item or no link.
export function keptChoice(items: readonly ItemChoice[] | null, id: number | null): ItemChoice | undefined {
  const item = id === null ? undefined : items?.find((i) => i.id === id);
  return item?.deleted ? item : undefined;
}

// The choices that may be linked anew: live items only.
export function liveChoices(items: readonly ItemChoice[] | null): ItemChoice[] {
  return (items ?? []).filter((i) => !i.deleted);
}

// An item as a choice reads: its reference and description, marked when deleted.
export function itemChoiceLabel(item: ItemChoice): string {
  return `${item.ref} – ${item.description}${item.deleted ? DELETED : ""}`;
}
