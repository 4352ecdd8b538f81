// The items an issued certificate counted, so the BoQ window can warn before
// a change to one: the certificate keeps the rates it was issued at, and the
// next application is valued at the new ones. Read from the latest certified
// or paid application (quantities are to date); a reader without access to
// the applications gets no warning rather than a refusal.
import { getPeriod, listPeriods } from "../../generated/bindings";

export async function loadCertifiedItems(projectId: number): Promise<Set<number>> {
  try {
    const list = await listPeriods({ projectId });
    const issued = [...list.periods].reverse().find((p) => (p.status === "certified" || p.status === "paid") && !p.histOnly);
    if (!issued) return new Set();
    const d = await getPeriod({ periodId: issued.id });
    return new Set(d.items.filter((i) => !i.isSummary && Number(i.appr) !== 0).map((i) => i.itemId));
  } catch {
    return new Set();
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
