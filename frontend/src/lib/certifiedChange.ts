// The question every writer of BoQ items asks before it changes one that
// applications already sent out rely on. The items an issued certificate
// counted: the certificate keeps the rates it was issued at, and the next
// application is valued at the new ones; read from the latest certified or
// paid application (quantities are to date). And the submitted, certified
// and paid applications whose amount the proposed rates or quantities move.
// Both reads are open to every writer of items' rates, whether or not it may
// see the applications; one refused (a user who may write no rate) gives no
// warning rather than a refusal.
import { applicationsMovedBy, issuedItemsOfProject, type ProposedItem, type ShiftedApplication } from "../generated/bindings";
import { APPLICATION_STATUS_LABELS } from "./labels";

// The certified items, and whether any application has gone past draft, so
// that a writer with much to read first (a workbook) reads it only when a
// question may follow.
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

// The warning before a change to such items, naming the certified ones among
// them (by `nameOf`, their BOQ ID), or null when none is certified.
export function certifiedWarning(ids: readonly number[], certified: ReadonlySet<number>, nameOf: (id: number) => string): string | null {
  const hit = [...new Set(ids)].filter((id) => certified.has(id));
  if (hit.length === 0) return null;
  const names = hit.slice(0, NAMED).map(nameOf);
  const more = hit.length - names.length;
  const list = more > 0 ? `${names.join(", ")} and ${more} more` : names.length === 1 ? names[0] : `${names.slice(0, -1).join(", ")} and ${names.at(-1)}`;
  return `${hit.length === 1 ? `Item ${list} is` : `Items ${list} are`} in an issued certificate, which keeps the figures it was issued at; the next application is valued as changed.`;
}

// How many certified items a warning names before counting the rest.
const NAMED = 5;

// Fields whose change moves what an item is worth.
export const VALUED_FIELDS: ReadonlySet<string> = new Set(["qty", "rate"]);
// Fields a certificate's reader goes by: what an item is worth, how it is
// found and what kind of item it is.
export const CERTIFIED_FIELDS: ReadonlySet<string> = new Set(["qty", "rate", "ref", "basis", "isSummary"]);

// The applications past draft that the proposed figures move; none when
// nothing is proposed or the read is refused.
export async function loadMovedApplications(projectId: number, items: readonly ProposedItem[]): Promise<ShiftedApplication[]> {
  if (items.length === 0) return [];
  try {
    return await applicationsMovedBy({ projectId, items: [...items] });
  } catch {
    return [];
  }
}

// "−200.00" and "+31,027.89" as the question shows a change.
function signed(change: string): string {
  return change.startsWith("-") ? `−${change.slice(1)}` : `+${change}`;
}

// The sentence naming the moved applications, or null when none is moved;
// `items` is the number of items proposed.
export function movedApplicationsText(moved: readonly ShiftedApplication[], items = 1): string | null {
  const named = moved.map((a) => {
    const status = APPLICATION_STATUS_LABELS[a.status].toLowerCase();
    const how = /^-?0(\.0+)?$/.test(a.change) ? "unchanged" : `${a.amount} → ${a.newAmount} (${signed(a.change)})`;
    return a.status === "submitted" ? `No. ${a.no} (${status}) ${how}` : `No. ${a.no} (${status}, when reopened) ${how}`;
  });
  if (named.length === 0) return null;
  const what = items === 1 ? "the item" : "these items";
  return `${named.length === 1 ? "Application already sent out that values" : "Applications already sent out that value"} ${what}: ${named.join("; ")}.`;
}

// The whole question: the certified items among `ids`, then the applications
// the proposed figures move; null when there is nothing to ask.
export async function certifiedQuestion(
  projectId: number,
  ids: readonly number[],
  nameOf: (id: number) => string,
  proposed: readonly ProposedItem[],
  certified?: ReadonlySet<number>,
): Promise<string | null> {
  const [kept, moved] = await Promise.all([certified ?? loadIssuedItems(projectId).then((i) => i.certified), loadMovedApplications(projectId, proposed)]);
  return joinedQuestion(certifiedWarning(ids, kept, nameOf), movedApplicationsText(moved, proposed.length));
}

export function joinedQuestion(...parts: (string | null)[]): string | null {
  const said = parts.filter((p): p is string => !!p);
  return said.length ? said.join(" ") : null;
}
