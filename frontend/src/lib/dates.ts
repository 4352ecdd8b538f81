// Today on the user's calendar as YYYY-MM-DD, the form every date field takes.
export function localToday(now: Date = new Date()): string {
  const pad = (n: number) => String(n).padStart(2, "0");
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}

// A UTC timestamp (RFC 3339, any number of fraction digits) as the user's
// local date and time to the minute, "YYYY-MM-DD HH:MM"; text that is not
// such a timestamp is shown as it stands.
export function localDateTime(utc: string): string {
  const m = /^(\d{4}-\d\d-\d\dT\d\d:\d\d(?::\d\d)?)(\.\d+)?(Z|[+-]\d\d:\d\d)$/.exec(utc.trim());
  const at = m ? new Date(`${m[1]}${m[2] ? m[2].slice(0, 4) : ""}${m[3]}`) : null;
  if (!at || Number.isNaN(at.getTime())) return utc;
  const pad = (n: number) => String(n).padStart(2, "0");
  return `${localToday(at)} ${pad(at.getHours())}:${pad(at.getMinutes())}`;
}

// The date a window goes by while the user types one into a date field: the
// text once it is a whole date (YYYY-MM-DD) or empty, else the one before, so
// nothing is asked for a date half typed.
export function wholeDateOr(typed: string, before: string): string {
  const t = typed.trim();
  return t === "" || /^\d{4}-\d{2}-\d{2}$/.test(t) ? t : before;
}
