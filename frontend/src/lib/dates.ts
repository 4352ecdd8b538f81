// Today on the user's calendar as YYYY-MM-DD, the form every date field takes.
export function localToday(now: Date = new Date()): string {
  const pad = (n: number) => String(n).padStart(2, "0");
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}

// The date a window goes by while the user types one into a date field: the
// text once it is a whole date (YYYY-MM-DD) or empty, else the one before, so
// nothing is asked for a date half typed.
export function wholeDateOr(typed: string, before: string): string {
  const t = typed.trim();
  return t === "" || /^\d{4}-\d{2}-\d{2}$/.test(t) ? t : before;
}
