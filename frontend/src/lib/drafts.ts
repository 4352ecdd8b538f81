// Typing not yet saved (a cell being edited) is saved before the session
// locks: whatever holds a draft registers how to commit it, and the lock
// waits for every one of them.
type Flush = () => Promise<void>;
const held = new Set<Flush>();

export function holdDraft(flush: Flush): () => void {
  held.add(flush);
  return () => held.delete(flush);
}

export async function flushDrafts(): Promise<void> {
  await Promise.all([...held].map((f) => f().catch(() => undefined)));
}

// Whether an element sits under an inert layer (the lock screen's): a blur
// caused by that is no sign the user is done typing.
export function insideInert(el: Element | null): boolean {
  for (let e: Element | null = el; e; e = e.parentElement) if ((e as HTMLElement).inert) return true;
  return false;
}
