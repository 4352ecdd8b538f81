// What a form's whole-number and date fields can take, said in words with the
// field's own label before anything is sent. A whole number travels as a JSON
// number, so a text that is not one must never leave the form: it would go
// as null (NaN has no JSON form) and the back end could only answer with its
// argument reader's text.

// A check of the form's own, failed; its message is the words the form shows.
export class FieldProblem extends Error {}

const INT32_MIN = -2147483648;
const INT32_MAX = 2147483647;

export interface WholeRule {
  // Empty text means "none" (null) instead of being refused.
  optional?: boolean;
}

// The words for a whole-number text the field cannot take, or null.
export function wholeProblem(label: string, text: string, rule: WholeRule = {}): string | null {
  const t = text.trim();
  if (t === "" && rule.optional) return null;
  if (!/^[+-]?\d+$/.test(t)) return `${label} must be a whole number.`;
  const n = Number(t);
  return n >= INT32_MIN && n <= INT32_MAX ? null : `${label} must be a whole number.`;
}

// The number a whole-number field holds; a text it cannot take throws its words.
export function wholeOf(label: string, text: string): number {
  const problem = wholeProblem(label, text);
  if (problem) throw new FieldProblem(problem);
  return Number(text.trim());
}

// As wholeOf, with empty text as none.
export function optionalWholeOf(label: string, text: string): number | null {
  return text.trim() === "" ? null : wholeOf(label, text);
}

// A calendar date written year-month-day (a year of up to four digits, a month
// and a day of one or two), as the back end reads one; empty text is no date.
export function dateProblem(label: string, text: string): string | null {
  const t = text.trim();
  if (t === "") return null;
  const m = /^(\d{1,4})-(\d{1,2})-(\d{1,2})$/.exec(t);
  const bad = `${label} must be a date (YYYY-MM-DD).`;
  if (!m) return bad;
  const [y, mo, d] = [Number(m[1]), Number(m[2]), Number(m[3])];
  if (y < 1 || mo < 1 || mo > 12 || d < 1) return bad;
  const leap = (y % 4 === 0 && y % 100 !== 0) || y % 400 === 0;
  const days = [31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31][mo - 1];
  return d <= days ? null : bad;
}

// The first field of a form that holds what it cannot take, by the words the
// kit's fields gave it (their custom validity), or null when every one is fine.
export function firstFieldProblem(form: HTMLFormElement): { message: string; field: HTMLElement } | null {
  for (const el of Array.from(form.elements)) {
    const field = el as HTMLInputElement;
    if (field.willValidate && field.validity?.customError) return { message: field.validationMessage, field };
  }
  return null;
}
