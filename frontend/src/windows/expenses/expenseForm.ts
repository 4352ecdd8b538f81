// The expense form's one rule: the remaining amount follows budget − actual
// until the user types a figure of their own, which is then kept.
import { differenceMoney, isPlainNumber, sumMoney, withoutThousandsCommas } from "../../lib/decimalText";

export interface AmountTexts {
  budget: string;
  actual: string;
  remaining: string;
}

// Money as typed: a plain number of at most two decimals, separators allowed.
const moneyText = (text: string): string | null => {
  const t = withoutThousandsCommas(text);
  return isPlainNumber(t) && !/\.\d{3}/.test(t) ? t : null;
};

// budget − actual, or null while either is blank or not money.
export function remainingOf(budget: string, actual: string): string | null {
  const b = moneyText(budget);
  const a = moneyText(actual);
  return b === null || a === null ? null : differenceMoney(b, a);
}

export function withAmount<F extends AmountTexts>(form: F, key: "budget" | "actual", value: string): F {
  const next = { ...form, [key]: value };
  const following = form.remaining === "" || form.remaining === remainingOf(form.budget, form.actual);
  return following ? { ...next, remaining: remainingOf(next.budget, next.actual) ?? "" } : next;
}

// The total of a column whose cells may be blank: blank when every cell is,
// so that no figure is shown that nobody entered.
export function totalOfEntered(values: readonly (string | null)[]): string | null {
  const entered = values.filter((v): v is string => v !== null);
  return entered.length === 0 ? null : sumMoney(entered);
}
