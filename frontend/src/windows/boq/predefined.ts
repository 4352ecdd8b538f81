// The predefined filters a layout can carry, by id: which items each keeps.
import type { ItemRow } from "../../generated/bindings";
import { compareDecimal } from "../../lib/decimalText";

const blank = (t: string | null) => (t ?? "").trim() === "";
const isZero = (t: string) => compareDecimal(t, "0") === 0;

// Provisional sums and prime costs named in the description: the words, or
// PS / PC as a word of its own with or without a dot after each letter.
const PROVISIONAL = /provisional\s+sum|prime\s*cost|(^|[^\p{L}\p{N}])p\.?[sc]\.?(?=$|[^\p{L}\p{N}])/iu;

export function predefinedKeeps(id: string, item: ItemRow, duplicates: Set<number>): boolean {
  switch (id) {
    case "status-vo":
      return item.variationId !== null;
    case "status-contract":
      return item.variationId === null;
    case "pay-ps":
      return item.basis === "ps" || PROVISIONAL.test(item.description);
    case "ct-lumpsum":
      return item.basis === "lumpsum";
    case "ct-remeasure":
      return item.basis === "remeasure";
    case "ct-inherit":
      return item.basis === null;
    case "cost-budget":
      return item.budget !== null;
    case "cost-over":
      return item.budget !== null && compareDecimal(item.amount, item.budget) > 0;
    case "str-summary":
      return item.isSummary;
    case "str-sub":
      return item.parentId !== null;
    case "str-top":
      return item.parentId === null;
    case "dq-zero-qty":
      return !item.isSummary && isZero(item.qty);
    case "dq-zero-rate":
      return !item.isSummary && isZero(item.rate);
    case "dq-no-unit":
      return !item.isSummary && blank(item.unit);
    case "dq-no-ref":
      return blank(item.ref);
    case "dq-dup-ref":
      return duplicates.has(item.id);
    case "dq-no-desc":
      return blank(item.description);
    default:
      return true;
  }
}

export const PREDEFINED_FILTERS: { id: string; group: string; label: string }[] = [
  { id: "status-vo", group: "Status", label: "Variation items" },
  { id: "status-contract", group: "Status", label: "Contract items (no variation)" },
  { id: "pay-ps", group: "Progress & payment", label: "Provisional / prime cost items" },
  { id: "ct-lumpsum", group: "Contract type", label: "Lump-sum items" },
  { id: "ct-remeasure", group: "Contract type", label: "Remeasured items" },
  { id: "ct-inherit", group: "Contract type", label: "Basis inherited from bill / project" },
  { id: "cost-budget", group: "Cost control", label: "Items with a budget" },
  { id: "cost-over", group: "Cost control", label: "Amount above budget" },
  { id: "str-summary", group: "Structure", label: "Summary items" },
  { id: "str-sub", group: "Structure", label: "Sub-items" },
  { id: "str-top", group: "Structure", label: "Top-level items" },
  { id: "dq-zero-qty", group: "Data quality", label: "Zero quantity" },
  { id: "dq-zero-rate", group: "Data quality", label: "Zero rate" },
  { id: "dq-no-unit", group: "Data quality", label: "No unit" },
  { id: "dq-no-ref", group: "Data quality", label: "No BOQ ID" },
  { id: "dq-dup-ref", group: "Data quality", label: "Duplicate BOQ IDs" },
  { id: "dq-no-desc", group: "Data quality", label: "No description" },
];
