// The bill form holds text boxes; these turn them into the record the back end
// takes. The numbering rule is always part of the record: updating a bill
// without one removes the bill's rule, so an edit that leaves the rule alone
// still has to send it back.
import type { BillInput, BillLinks, BillRow, IdRuleDto, BillKind, ValuationBasis } from "../../generated/bindings";
import { BILL_KIND_LABELS, labelOf } from "../../lib/labels";

// The rule renumbering applies to a bill that has none of its own.
export const BUILT_IN_RULE: IdRuleDto = { prefix: "", separator: ".", digits: 3, start: 1, step: 1 };

// The back end's own words for a rule outside its limits; a box that holds no
// whole number at all is outside them too.
export const RULE_MESSAGE = "Numbering rule: 1–6 digits, step ≥ 1, start ≥ 0.";

export interface RuleForm {
  prefix: string;
  separator: string;
  digits: string;
  start: string;
  step: string;
}

export interface BillForm {
  no: string;
  name: string;
  kind: BillKind;
  // "" stands for no valuation basis of the bill's own.
  pay: ValuationBasis | "";
  methodOfMeasurement: string;
  notes: string;
  rule: RuleForm;
}

function ruleFormOf(r: IdRuleDto): RuleForm {
  return { prefix: r.prefix, separator: r.separator, digits: String(r.digits), start: String(r.start), step: String(r.step) };
}

export function newBillForm(): BillForm {
  return { no: "", name: "", kind: "measured", pay: "", methodOfMeasurement: "", notes: "", rule: ruleFormOf(BUILT_IN_RULE) };
}

// A bill without a rule of its own shows the built-in one, which is then sent
// back as the bill's rule.
export function billFormOf(b: BillRow): BillForm {
  return {
    no: b.no,
    name: b.name,
    kind: b.kind,
    pay: b.pay ?? "",
    methodOfMeasurement: b.methodOfMeasurement,
    notes: b.notes,
    rule: ruleFormOf(b.rule ?? BUILT_IN_RULE),
  };
}

// A whole number that fits the 32 bits the back end reads, or null.
export function wholeNumber(text: string): number | null {
  const t = text.trim();
  if (!/^[+-]?\d+$/.test(t)) return null;
  const n = Number(t);
  return n >= -2147483648 && n <= 2147483647 ? n : null;
}

export type BillInputResult = { ok: true; input: BillInput } | { ok: false; message: string };

// Texts go as typed (the back end trims and checks them); only the rule's
// numbers must be read here, and the back end checks their limits.
export function billInputOf(f: BillForm): BillInputResult {
  const digits = wholeNumber(f.rule.digits);
  const start = wholeNumber(f.rule.start);
  const step = wholeNumber(f.rule.step);
  if (digits === null || start === null || step === null) return { ok: false, message: RULE_MESSAGE };
  return {
    ok: true,
    input: {
      no: f.no,
      name: f.name,
      kind: f.kind,
      pay: f.pay === "" ? null : f.pay,
      methodOfMeasurement: f.methodOfMeasurement,
      notes: f.notes,
      rule: { prefix: f.rule.prefix, separator: f.rule.separator, digits, start, step },
    },
  };
}

export function kindLabel(kind: string): string {
  return labelOf(BILL_KIND_LABELS, kind);
}

// The first top-level references renumbering writes by a rule: the prefix
// (stored trimmed), the separator and the zero-padded number, or the number
// alone when there is no prefix.
export function ruleSample(r: IdRuleDto, count = 3): string[] {
  const prefix = r.prefix.replace(/^\p{White_Space}+|\p{White_Space}+$/gu, "");
  const out: string[] = [];
  for (let t = 0; t < count; t++) {
    const n = r.start + t * r.step;
    const digits = String(Math.abs(n)).padStart(Math.max(r.digits, 1), "0");
    const number = n < 0 ? `-${digits}` : digits;
    out.push(prefix === "" ? number : `${prefix}${r.separator}${number}`);
  }
  return out;
}

// The rule as a short line for the list: its first references.
export function ruleSummary(r: IdRuleDto | null): string {
  const text = `${ruleSample(r ?? BUILT_IN_RULE, 2).join(", ")} …`;
  return r ? text : `${text} (built-in)`;
}

// What names a bill about to be deleted, as its question says it: the
// variations that keep it, the months of time distribution no longer shown
// with it, and the engineering bill made anew; null when nothing does.
export function billLinksText(links: BillLinks): string | null {
  const n = links.variations;
  const months = links.distributionMonths;
  const said = [
    n > 0 ? `${n === 1 ? "1 variation names" : `${n} variations name`} it as the bill for added work, and will show it as deleted.` : "",
    months > 0 ? `Its time distribution over ${months === 1 ? "1 month" : `${months} months`} is no longer shown.` : "",
    links.engineering ? "It is the engineering bill; Build BOQ items then makes a new one." : "",
  ].filter((t) => t !== "");
  return said.length > 0 ? said.join(" ") : null;
}
