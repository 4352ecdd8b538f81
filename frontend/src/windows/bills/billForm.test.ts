import { describe, expect, it } from "vitest";
import type { BillRow } from "../../generated/bindings";
import { BUILT_IN_RULE, RULE_MESSAGE, billFormOf, billLinksText, billInputOf, newBillForm, ruleSample, ruleSummary, wholeNumber, type BillForm } from "./billForm";

const bill = (over: Partial<BillRow> = {}): BillRow => ({
  id: 4,
  no: "B2",
  name: "Substructure",
  kind: "measured",
  pay: null,
  methodOfMeasurement: "POMI",
  notes: "",
  sort: 1,
  amount: "0.00",
  items: 0,
  rule: null,
  ...over,
});

describe("bill form to record", () => {
  it("always sends a rule, the built-in one for a bill without its own", () => {
    const r = billInputOf(billFormOf(bill()));
    expect(r).toEqual({
      ok: true,
      input: { no: "B2", name: "Substructure", kind: "measured", pay: null, methodOfMeasurement: "POMI", notes: "", rule: BUILT_IN_RULE },
    });
    const fresh = billInputOf(newBillForm());
    expect(fresh.ok && fresh.input.rule).toEqual(BUILT_IN_RULE);
  });

  it("sends an unchanged rule back exactly as the bill holds it", () => {
    const rule = { prefix: " E", separator: "  ", digits: 4, start: 0, step: 10 };
    const r = billInputOf(billFormOf(bill({ rule, pay: "sor" })));
    expect(r.ok && r.input.rule).toEqual(rule);
    expect(r.ok && r.input.pay).toBe("sor");
  });

  it("leaves texts as typed and turns an empty basis into none", () => {
    const f: BillForm = { ...newBillForm(), no: "  1 ", name: " General ", pay: "", notes: " n " };
    const r = billInputOf(f);
    expect(r.ok && [r.input.no, r.input.name, r.input.pay, r.input.notes]).toEqual(["  1 ", " General ", null, " n "]);
  });

  it("leaves the rule's limits to the back end but refuses boxes that hold no whole number", () => {
    const cases: [Partial<Record<"digits" | "start" | "step", string>>, boolean][] = [
      [{ digits: "7" }, true],
      [{ start: "-1" }, true],
      [{ step: " 0 " }, true],
      [{ digits: "" }, false],
      [{ digits: "2.5" }, false],
      [{ start: "abc" }, false],
      [{ step: "1e3" }, false],
      [{ start: "2147483648" }, false],
    ];
    for (const [rule, ok] of cases) {
      const f = newBillForm();
      const r = billInputOf({ ...f, rule: { ...f.rule, ...rule } });
      expect(r.ok, JSON.stringify(rule)).toBe(ok);
      if (!r.ok) expect(r.message).toBe(RULE_MESSAGE);
    }
  });
});

describe("whole numbers and the rule line", () => {
  it("reads 32-bit whole numbers only", () => {
    const cases: [string, number | null][] = [
      ["3", 3],
      [" -2 ", -2],
      ["+5", 5],
      ["2147483647", 2147483647],
      ["-2147483648", -2147483648],
      ["-2147483649", null],
      ["", null],
      ["0x10", null],
      ["1,000", null],
    ];
    for (const [text, n] of cases) expect(wholeNumber(text), text).toBe(n);
  });

  it("shows a rule by the first references it writes", () => {
    const cases: [Parameters<typeof ruleSample>[0], string[]][] = [
      [BUILT_IN_RULE, ["001", "002", "003"]],
      [{ prefix: "B2", separator: "-", digits: 2, start: 10, step: 10 }, ["B2-10", "B2-20", "B2-30"]],
      [{ prefix: "", separator: "/", digits: 1, start: 8, step: 1 }, ["8", "9", "10"]],
      [{ prefix: " E ", separator: "  ", digits: 4, start: 0, step: 5 }, ["E  0000", "E  0005", "E  0010"]],
      [{ prefix: "A", separator: ".", digits: 2, start: 98, step: 1 }, ["A.98", "A.99", "A.100"]],
    ];
    for (const [rule, refs] of cases) expect(ruleSample(rule), JSON.stringify(rule)).toEqual(refs);
    expect(ruleSummary(null)).toBe("001, 002 … (built-in)");
    expect(ruleSummary({ prefix: "EW", separator: "-", digits: 4, start: 10, step: 5 })).toBe("EW-0010, EW-0015 …");
  });
});

describe("billLinksText", () => {
  it.each([
    [0, 0, false, null],
    [1, 0, false, "1 variation names it as the bill for added work, and will show it as deleted."],
    [2, 0, false, "2 variations name it as the bill for added work, and will show it as deleted."],
    [0, 1, false, "Its time distribution over 1 month is no longer shown."],
    [0, 0, true, "It is the engineering bill; Build BOQ items then makes a new one."],
    [
      1,
      3,
      true,
      "1 variation names it as the bill for added work, and will show it as deleted. Its time distribution over 3 months is no longer shown. It is the engineering bill; Build BOQ items then makes a new one.",
    ],
  ])("%i variations, %i months, engineering %s", (variations, distributionMonths, engineering, text) =>
    expect(billLinksText({ variations, distributionMonths, engineering })).toBe(text),
  );
});
