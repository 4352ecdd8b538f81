// The contract and cut-off terms as a form: whole numbers edited as text,
// optional dates blank when unset, the cut-off exceptions as pairs of dates.
import type { Terms } from "../../generated/bindings";
import { optionalWholeOf, wholeOf } from "../../lib/fieldRules";
import { TERM_DAY_LABELS as TERMS_DAY_LABELS } from "../../lib/ui/TermsFields";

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

const optionalDate = (text: string) => (text.trim() === "" ? null : text);

export function termsOf(f: TermsForm): Terms {
  return {
    ...f,
    dlpDays: wholeOf(TERMS_DAY_LABELS.dlpDays, f.dlpDays),
    ipaDays: wholeOf(TERMS_DAY_LABELS.ipaDays, f.ipaDays),
    ipcDays: wholeOf(TERMS_DAY_LABELS.ipcDays, f.ipcDays),
    payDays: wholeOf(TERMS_DAY_LABELS.payDays, f.payDays),
    // Blank is no day: with "day-n" the back end asks for one in its words.
    cutoffDay: optionalWholeOf(TERMS_DAY_LABELS.cutoffDay, f.cutoffDay),
    start: optionalDate(f.start),
    completion: optionalDate(f.completion),
    signed: optionalDate(f.signed),
    // Rows left entirely blank are dropped; a half-filled one goes as typed.
    cutoffExceptions: f.cutoffExceptions.filter(([a, b]) => a.trim() !== "" || b.trim() !== ""),
  };
}
