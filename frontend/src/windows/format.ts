// Timestamps arrive as UTC RFC 3339 text; lists show them to the second.
export function shortTimestamp(text: string): string {
  return text.replace("T", " ").replace(/(\.\d+)?(Z|[+-]\d\d:\d\d)$/, "");
}
