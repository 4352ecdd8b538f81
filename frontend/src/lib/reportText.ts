// How report cells read on screen. Amounts keep their own digits: a signed
// decimal gets thousands separators and exactly two decimals (padded, or cut
// when it has more), a zero loses its minus sign, and any other text (a word,
// a date, a grouped figure) is shown as it came.
import type { ReportColKind } from "../generated/bindings";
import { formatNumber } from "./decimalText";

const SIGNED_DECIMAL = /^(-?)(\d+)(?:\.(\d*))?$/;

export function reportMoney(text: string): string {
  const m = SIGNED_DECIMAL.exec(text);
  if (!m) return text;
  const [, sign, int, frac = ""] = m;
  const cents = frac.padEnd(2, "0").slice(0, 2);
  const whole = int.replace(/^0+(?=\d)/, "");
  const zero = /^0+$/.test(whole) && cents === "00";
  return `${zero ? "" : sign}${formatNumber(whole)}.${cents}`;
}

// A field's value is an amount when it has exactly two decimals.
export function reportFieldValue(text: string): string {
  return /^-?\d+\.\d{2}$/.test(text) ? reportMoney(text) : text;
}

export function reportCell(kind: ReportColKind | undefined, text: string): string {
  switch (kind) {
    case "money":
      return reportMoney(text);
    case "number":
      return formatNumber(text);
    case "pct":
      // Grouped like the amounts beside it ("3,400 %").
      return text === "" ? text : `${formatNumber(text)} %`;
    default:
      return text;
  }
}

export function isEndAligned(kind: ReportColKind | undefined): boolean {
  return kind === "money" || kind === "number" || kind === "pct";
}
