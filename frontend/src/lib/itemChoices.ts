// The items a window that links its records to BoQ items names them by, read
// by the window's own right: the live items to choose from, and the deleted
// ones its records still link to, which keep their reference marked
// "(deleted)" so no record ever shows a bare id.
import { useEffect, useState } from "react";
import { listItemChoices, type ItemChoice } from "../generated/bindings";
import { useWindowShown } from "./shellApi";

export type LinkingWindow = "measurement" | "attendance" | "expenses";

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

// An item as a choice reads: its reference and description, marked when deleted.
export function itemChoiceLabel(item: ItemChoice): string {
  return `${item.ref} – ${item.description}${item.deleted ? DELETED : ""}`;
}
