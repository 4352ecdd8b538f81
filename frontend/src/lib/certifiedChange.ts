// The question before a write that would move what applications already
// sent out value. The back end refuses such a write with kind "issued",
// naming the items whose value or place changes and the applications that
// value them, with their amounts due before and after and the items and
// headings whose value moves; the question says so in words, and the write
// goes again confirmed once the user answers "Change". And the certified
// items a deletion is refused for, so that the delete question says so at
// once.
import {
  issuedItemsOfProject,
  type IssuedChange,
  type MovedBill,
  type MovedItem,
  type MovedLine,
  type MovedValue,
  type ShiftedApplication,
} from "../generated/bindings";
import { money } from "./decimalText";
import { APPLICATION_STATUS_LABELS, WORK_LINE_LABELS } from "./labels";

// The items any certified or paid application holds (those a deletion is
// refused for), and whether any application has gone past draft; none when
// the read is refused.
export interface IssuedState {
  certified: Set<number>;
  sentOut: boolean;
}

export async function loadIssuedItems(projectId: number): Promise<IssuedState> {
  try {
    const issued = await issuedItemsOfProject({ projectId });
    return { certified: new Set(issued.itemIds), sentOut: issued.sentOut };
  } catch {
    return { certified: new Set(), sentOut: false };
  }
}

// How many items a sentence names before counting the rest.
const NAMED = 5;

// "2.01", "2.01 and 2.02", "2.01, 2.02, … and 3 more".
export function namedList(names: readonly string[]): string {
  const shown = names.slice(0, NAMED);
  const more = names.length - shown.length;
  if (more > 0) return `${shown.join(", ")} and ${more} more`;
  return shown.length === 1 ? shown[0] : `${shown.slice(0, -1).join(", ")} and ${shown.at(-1)}`;
}

// An item as a question names it: its BOQ ID, else its description.
export function itemName(item: { ref: string; description: string }): string {
  return item.ref || `“${item.description}”`;
}

// "−200.00" and "+31,027.89" as the question shows a change.
function signed(change: string): string {
  const shown = money(change.replace(/^-/, ""));
  return change.startsWith("-") ? `−${shown}` : `+${shown}`;
}

// "2.00 11,138.00 → 6,200.00": an item or heading whose value moves, on the
// side of the application's figure (a certified or paid one's certified
// side); on a submitted application's certified side, said so.
function valueText(v: MovedValue, submitted: boolean): string {
  const side = submitted && v.which === "appr" ? " certified" : "";
  return `${v.isSummary ? "heading " : ""}${itemName(v)} ${money(v.amount)} → ${money(v.newAmount)}${side}`;
}

// "work done 17,763.00 → 18,783.00": a line that moves while no amount due does.
function lineText(l: MovedLine): string {
  return `${WORK_LINE_LABELS[l.line].toLowerCase()} ${money(l.amount)} → ${money(l.newAmount)}`;
}

// "bill 3 Lump sums 5,000.00 → 5,100.00": a bill whose total moves as an item leaves it or comes into it.
function billText(b: MovedBill): string {
  return `bill ${[b.no, b.name].filter((t) => t !== "").join(" ")} ${money(b.amount)} → ${money(b.newAmount)}`;
}

// What the application shows that moves: its amount due, a submitted one's
// certified amount due where it moves otherwise, its items and headings, the
// totals of the bills an item left or came into, and the lines that move
// where nothing of those does.
function applicationText(a: ShiftedApplication): string {
  const submitted = a.status === "submitted";
  const status = APPLICATION_STATUS_LABELS[a.status].toLowerCase();
  const parts = [/^-?0(\.0+)?$/.test(a.change) ? "amount due unchanged" : `${money(a.amount)} → ${money(a.newAmount)} (${signed(a.change)})`];
  const certified = a.certifiedAmount !== null && a.newCertifiedAmount !== null && a.certifiedAmount !== a.newCertifiedAmount;
  if (submitted && certified && (a.certifiedAmount !== a.amount || a.newCertifiedAmount !== a.newAmount))
    parts.push(`certified ${money(a.certifiedAmount ?? "0")} → ${money(a.newCertifiedAmount ?? "0")}`);
  if (a.values.length > 0) parts.push(namedList(a.values.map((v) => valueText(v, submitted))));
  if (a.bills.length > 0) parts.push(namedList(a.bills.map(billText)));
  if (a.lines.length > 0) parts.push(namedList(a.lines.map(lineText)));
  return `No. ${a.no} (${submitted ? status : `${status}, when reopened`}) ${parts.join(", ")}`;
}

// What the question is titled by: what moves. Certified items where a
// certified or paid application values what moves; items, or only amounts
// due (the terms, a baseline, the contract sum), of submitted applications
// otherwise.
export function issuedTitle(change: IssuedChange): string {
  const many = change.items.length > 1;
  if (change.items.length > 0 && change.applications.some((a) => a.status !== "submitted")) return many ? "Change certified items" : "Change a certified item";
  if (change.items.length > 0) return many ? "Change items of a submitted application" : "Change an item of a submitted application";
  return change.applications.length > 1 ? "Change submitted applications" : "Change a submitted application";
}

// The whole question, from what the refusal carries.
export function issuedQuestion(change: IssuedChange): string {
  const items: MovedItem[] = change.items;
  const apps = change.applications;
  const where = apps.length === 1 ? "an application" : "applications";
  const who =
    items.length === 0
      ? `The change moves ${where} already sent out`
      : `${items.length === 1 ? "Item" : "Items"} ${namedList(items.map(itemName))} ${items.length === 1 ? "is" : "are"} valued in ${where} already sent out`;
  const issued = apps.some((a) => a.status !== "submitted")
    ? " An issued certificate itself keeps what it shows; its figures “when reopened” are what reopening it would give, and the next application is valued as changed."
    : "";
  const currency =
    change.currency && change.newCurrency
      ? ` ${apps.length === 1 ? "Its figures are" : "Their figures are"} shown in ${change.newCurrency} instead of ${change.currency}.`
      : "";
  return `${who}: ${apps.map(applicationText).join("; ")}.${currency}${issued}`;
}

// The delete question's refusal, at once: the certified items among those
// deleted (a heading's certified sub-items for a heading), or null when none.
export function deleteRefusal(picked: readonly { name: string; certified: readonly string[]; heading: boolean }[]): string | null {
  const hit = picked.filter((p) => p.certified.length > 0);
  if (hit.length === 0) return null;
  const one = hit[0];
  if (hit.length === 1 && one.heading)
    return `Heading ${one.name} holds ${one.certified.length === 1 ? "item" : "items"} ${namedList(one.certified)}, valued in an issued certificate, so it cannot be deleted; omit ${one.certified.length === 1 ? "it" : "them"} by a variation instead.`;
  const names = hit.flatMap((p) => p.certified);
  return `${names.length === 1 ? "Item" : "Items"} ${namedList(names)} ${names.length === 1 ? "is" : "are"} valued in an issued certificate, so ${names.length === 1 ? "it" : "they"} cannot be deleted; omit ${names.length === 1 ? "it" : "them"} by a variation instead.`;
}
