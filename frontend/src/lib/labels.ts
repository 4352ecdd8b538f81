// Codes are stored and sent; people read labels. Each window keeps a
// `Record<Code, string>` per enumeration so a new code without a label fails
// to compile; this reads one, falling back to the code for text that came
// from an older file.
export function labelOf<T extends string>(labels: Record<T, string>, code: T | string | null | undefined): string {
  if (code === null || code === undefined) return "";
  return (labels as Record<string, string>)[code] ?? code;
}
