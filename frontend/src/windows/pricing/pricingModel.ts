// What the pricing window picks from the BoQ and sends back, kept apart from
// the components so the rules can be tested as they are.
import type { ItemRow, Suggestion } from "../../generated/bindings";

// A rate text that reads as a non-zero number; blanks and other texts do not.
function isPriced(rate: string): boolean {
  const n = Number(rate.replace(/,/g, "").trim());
  return rate.trim() !== "" && Number.isFinite(n) && n !== 0;
}

// The items the library can take: live, not summary rows, with a rate.
export function pricedItems(items: readonly ItemRow[]): ItemRow[] {
  return items.filter((i) => !i.isSummary && isPriced(i.rate));
}

// The accepted rates: one per item that has a choice, in the suggestions' order.
export function acceptedRates(suggestions: readonly Suggestion[], choice: ReadonlyMap<number, number>): [number, string][] {
  const out: [number, string][] = [];
  for (const s of suggestions) {
    const k = choice.get(s.itemId);
    if (k !== undefined && s.candidates[k]) out.push([s.itemId, s.candidates[k].rate]);
  }
  return out;
}

// A whole number from the confidence box, or null.
export function confidenceOf(text: string): number | null {
  const t = text.trim();
  if (!/^-?\d+$/.test(t)) return null;
  const n = Number(t);
  return Number.isSafeInteger(n) && Math.abs(n) <= 2147483647 ? n : null;
}

// The set with `id` added, or taken out when it was in.
export function toggled(set: ReadonlySet<number>, id: number): Set<number> {
  const next = new Set(set);
  if (next.has(id)) next.delete(id);
  else next.add(id);
  return next;
}

// What accepting rates says it did, in the number it did.
export function ratesWritten(n: number): string {
  return n === 1
    ? "1 rate written into the BoQ. Undo in the BOQ workspace takes it back in one step."
    : `${n} rates written into the BoQ. Undo in the BOQ workspace takes them back in one step.`;
}
