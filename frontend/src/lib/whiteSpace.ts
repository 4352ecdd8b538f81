// Names judged blank as the back end judges them, before a form sends them.
// The back end trims the characters with the Unicode White_Space property;
// JavaScript's own trim differs (it keeps U+0085 and drops U+FEFF).
const EDGES = /^\p{White_Space}+|\p{White_Space}+$/gu;

export function trimWhiteSpace(text: string): string {
  return text.replace(EDGES, "");
}

export function isBlank(text: string): boolean {
  return trimWhiteSpace(text) === "";
}
