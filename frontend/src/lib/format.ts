// Timestamps arrive as UTC RFC 3339 text; lists show them to the second.
export function shortTimestamp(text: string): string {
  return text.replace("T", " ").replace(/(\.\d+)?(Z|[+-]\d\d:\d\d)$/, "");
}

// "1 item", "3 items".
export function countOf(n: number, noun: string): string {
  return `${n.toLocaleString("en-US")} ${noun}${n === 1 ? "" : "s"}`;
}
