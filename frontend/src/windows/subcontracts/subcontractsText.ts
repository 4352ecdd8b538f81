// Figures as the subcontract lists show them, and the sums under their money
// columns. Money arrives as exact decimal text and is added as whole
// hundredths, never as floating point.
import { formatNumber } from "../../lib/decimalText";

// Quantities and rates as sent, thousands separated.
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
