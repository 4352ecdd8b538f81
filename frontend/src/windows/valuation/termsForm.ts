// The contract and cut-off terms as a form: whole numbers edited as text,
// optional dates blank when unset, the cut-off exceptions as pairs of dates.
import type { Terms } from "../../generated/bindings";

export type TermsDayKey = "dlpDays" | "ipaDays" | "ipcDays" | "payDays";
export type TermsForm = Omit<Terms, TermsDayKey | "cutoffDay" | "start" | "completion" | "signed"> &
  Record<TermsDayKey | "cutoffDay" | "start" | "completion" | "signed", string>;

export function termsFormOf(t: Terms): TermsForm {
  return {
    ...t,
    dlpDays: String(t.dlpDays),
    ipaDays: String(t.ipaDays),
    ipcDays: String(t.ipcDays),
    payDays: String(t.payDays),
    cutoffDay: t.cutoffDay === null ? "" : String(t.cutoffDay),
    start: t.start ?? "",
    completion: t.completion ?? "",
    signed: t.signed ?? "",
    cutoffExceptions: t.cutoffExceptions.map(([a, b]) => [a, b]),
  };
}

// A day text that is not a whole number still travels as a number, so the
// back end's own reader refuses it and says why.
function whole(text: string): number {
  const t = text.trim();
  return t === "" ? Number.NaN : Number(t);
}
const optionalDate = (text: string) => (text.trim() === "" ? null : text);

export function termsOf(f: TermsForm): Terms {
  return {
    ...f,
    dlpDays: whole(f.dlpDays),
    ipaDays: whole(f.ipaDays),
    ipcDays: whole(f.ipcDays),
    payDays: whole(f.payDays),
    cutoffDay: f.cutoffRule === "day-n" || f.cutoffDay.trim() !== "" ? whole(f.cutoffDay) : null,
    start: optionalDate(f.start),
    completion: optionalDate(f.completion),
    signed: optionalDate(f.signed),
    // Rows left entirely blank are dropped; a half-filled one goes as typed.
    cutoffExceptions: f.cutoffExceptions.filter(([a, b]) => a.trim() !== "" || b.trim() !== ""),
  };
}
