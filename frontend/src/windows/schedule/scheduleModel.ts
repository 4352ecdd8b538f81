// The mapping draft of the schedule window: which keys each bill holds while
// the user ticks WBS nodes or code values, before it is saved.
import type { BillMap, MapBy, MappingView } from "../../generated/bindings";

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
