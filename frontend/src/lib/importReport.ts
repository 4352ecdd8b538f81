// A stored import report read from its JSON text. The documents job and the
// takeover leave different shapes under one command; `kind` tells them apart.
// Anything the text lacks reads as empty, so a damaged report still shows.
import type { ImportFinding, StoredReport } from "../generated/bindings";

export interface DocsParticular {
  label: string;
  value: string;
  page: number;
  snippet: string;
  applied: boolean;
}

export interface ReconciliationRow {
  bill: string;
  boq: string;
  schedule: string | null;
  summary: string | null;
}

export type ReadReport =
  | {
      kind: "documents";
      // False only when the run was given no contract; reports stored before
      // the run said so read as given.
      contractGiven: boolean;
      findings: ImportFinding[];
      particulars: DocsParticular[];
      reconciliation: ReconciliationRow[];
      items: number;
      activities: number;
    }
  | { kind: "takeover"; findings: ImportFinding[]; counts: { label: string; count: number }[] }
  | { kind: "unreadable" };

const TAKEOVER_COUNTS: [key: string, label: string][] = [
  ["certificates", "certificates"],
  ["payments", "payments"],
  ["variations", "variations"],
  ["costs", "costs"],
  ["subcontractors", "subcontractors"],
];

const text = (v: unknown): string => (typeof v === "string" ? v : "");
const num = (v: unknown): number => (typeof v === "number" && Number.isFinite(v) ? v : 0);
const list = (v: unknown): Record<string, unknown>[] => (Array.isArray(v) ? v.filter((x): x is Record<string, unknown> => !!x && typeof x === "object") : []);
const textOrNull = (v: unknown): string | null => (typeof v === "string" ? v : null);

function findingsOf(o: Record<string, unknown>): ImportFinding[] {
  return list(o.findings).map((f) => ({ severity: text(f.severity), area: text(f.area), text: text(f.text), fix: text(f.fix) }) as ImportFinding);
}

export function readReport(stored: StoredReport): ReadReport {
  let o: unknown;
  try {
    o = JSON.parse(stored.json);
  } catch {
    return { kind: "unreadable" };
  }
  if (!o || typeof o !== "object" || Array.isArray(o)) return { kind: "unreadable" };
  const r = o as Record<string, unknown>;
  if (stored.kind === "takeover") {
    return { kind: "takeover", findings: findingsOf(r), counts: TAKEOVER_COUNTS.map(([key, label]) => ({ label, count: num(r[key]) })) };
  }
  if (stored.kind !== "documents") return { kind: "unreadable" };
  return {
    kind: "documents",
    contractGiven: r.contractGiven !== false,
    findings: findingsOf(r),
    particulars: list(r.particulars).map((p) => ({
      label: text(p.label),
      value: text(p.value),
      page: num(p.page),
      snippet: text(p.snippet),
      applied: p.applied === true,
    })),
    reconciliation: list(r.reconciliation).map((b) => ({ bill: text(b.bill), boq: text(b.boq), schedule: textOrNull(b.schedule), summary: textOrNull(b.summary) })),
    items: num(r.items),
    activities: num(r.activities),
  };
}
