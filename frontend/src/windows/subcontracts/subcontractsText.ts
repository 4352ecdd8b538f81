// Figures as the subcontract lists show them, and the sums under their money
// columns. Money arrives as exact decimal text and is added as whole
// hundredths, never as floating point.
import { compareDecimal, formatNumber, money } from "../../lib/decimalText";

// Quantities as sent, thousands separated (rates read as rateText shows them).
export function figure(text: string | null | undefined): string {
  if (text === null || text === undefined) return "";
  return formatNumber(text);
}

function cents(text: string): bigint | null {
  const m = /^(-?)(\d+)(?:\.(\d{1,2}))?$/.exec(text.trim());
  if (!m) return null;
  const v = BigInt(m[2]) * 100n + BigInt((m[3] ?? "").padEnd(2, "0"));
  return m[1] ? -v : v;
}

// The sum of money texts as money text; null when one of them is not money.
export function sumMoney(texts: readonly string[]): string | null {
  let total = 0n;
  for (const t of texts) {
    const c = cents(t);
    if (c === null) return null;
    total += c;
  }
  const neg = total < 0n;
  const digits = (neg ? -total : total).toString().padStart(3, "0");
  return `${neg ? "-" : ""}${digits.slice(0, -2)}.${digits.slice(-2)}`;
}

// The warning when the lines add up to more than the agreed value; none
// without an agreed value (the lines are then the value).
export function overAgreedValue(agreed: string | null, linesValue: string): string | null {
  if (agreed === null || compareDecimal(linesValue, agreed) <= 0) return null;
  return `The lines add up to ${money(linesValue)}, more than the agreed value of ${money(agreed)}.`;
}

// A quantity box shows nothing for zero, so the first key typed is the figure
// (a 0 left in the box made 60 into 600).
export const quantityText = (text: string): string => (compareDecimal(text, "0") === 0 ? "" : text);
