// The mapping draft of the schedule window: which keys each bill holds while
// the user ticks WBS nodes or code values, before it is saved.
import type { BillMap, MapBy, MapOption, MappingView } from "../../generated/bindings";

export interface MappingDraft {
  mapBy: MapBy;
  codeType: string;
  keys: Record<number, string[]>;
}

export function draftOf(view: MappingView): MappingDraft {
  const keys: Record<number, string[]> = {};
  for (const m of view.map) keys[m.billId] = [...m.keys];
  return { mapBy: view.mapBy === "code" ? "code" : "wbs", codeType: view.codeType, keys };
}

// Ticks or unticks one key of a bill, keeping the user's order.
export function toggleKey(draft: MappingDraft, billId: number, key: string): MappingDraft {
  const now = draft.keys[billId] ?? [];
  const next = now.includes(key) ? now.filter((k) => k !== key) : [...now, key];
  return { ...draft, keys: { ...draft.keys, [billId]: next } };
}

// Switching the way of mapping starts every bill afresh: WBS ids and code
// values never match each other.
export function withMapBy(draft: MappingDraft, mapBy: MapBy): MappingDraft {
  return mapBy === draft.mapBy ? draft : { ...draft, mapBy, keys: {} };
}

export function withCodeType(draft: MappingDraft, codeType: string): MappingDraft {
  return codeType === draft.codeType ? draft : { ...draft, codeType, keys: {} };
}

export function billMaps(draft: MappingDraft): BillMap[] {
  return Object.entries(draft.keys)
    .filter(([, keys]) => keys.length > 0)
    .map(([id, keys]) => ({ billId: Number(id), keys }));
}

export function mappedCostOf(view: MappingView, billId: number): string | null {
  return view.mappedCost.find(([id]) => id === billId)?.[1] ?? null;
}

// The bills whose keys a switch of the way of mapping, or of the code type,
// would clear.
export function billsWithKeys(draft: MappingDraft): number[] {
  return Object.entries(draft.keys)
    .filter(([, keys]) => keys.length > 0)
    .map(([id]) => Number(id));
}

// A key of one bill that equals, or lies under, a key of another bill: the
// activities under it count in both bills.
export interface MapOverlap {
  billId: number;
  key: string;
  otherBillId: number;
  otherKey: string;
}

// Each WBS node's ancestors, from the options' pre-order and depths. A node
// met twice keeps the ancestors of its first place.
function ancestorsOf(options: readonly MapOption[]): Map<string, string[]> {
  const out = new Map<string, string[]>();
  const path: string[] = [];
  for (const o of options) {
    path.length = Math.min(path.length, o.depth);
    if (!out.has(o.key)) out.set(o.key, [...path]);
    path.push(o.key);
  }
  return out;
}

// `bills` gives the order the overlaps are told in; `wbs` the tree when the
// keys are WBS nodes (code values have none, so only equal keys overlap).
export function overlapsOf(draft: MappingDraft, billOrder: readonly number[], wbs: readonly MapOption[]): MapOverlap[] {
  const above = draft.mapBy === "wbs" ? ancestorsOf(wbs) : new Map<string, string[]>();
  const out: MapOverlap[] = [];
  billOrder.forEach((billId, i) => {
    for (const key of new Set(draft.keys[billId] ?? [])) {
      billOrder.forEach((otherBillId, j) => {
        if (j === i) return;
        const other = new Set(draft.keys[otherBillId] ?? []);
        // An equal key is told once, at the first of the two bills.
        if (j > i && other.has(key)) out.push({ billId, key, otherBillId, otherKey: key });
        for (const a of above.get(key) ?? []) if (other.has(a)) out.push({ billId, key, otherBillId, otherKey: a });
      });
    }
  });
  return out;
}
