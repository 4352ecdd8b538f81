import { describe, expect, it } from "vitest";
import { holdsNonNumber, invoke, NOT_A_NUMBER, setTransport } from "../invoke";
import { dateProblem, optionalWholeOf, wholeOf, wholeProblem } from "./fieldRules";

describe("a whole-number field", () => {
  it.each([
    // [text, optional, words or null]
    ["30", false, null],
    [" 30 ", false, null],
    ["-2", false, null],
    ["+7", false, null],
    ["2147483647", false, null],
    ["-2147483648", false, null],
    ["", true, null],
    ["  ", true, null],
    ["", false, "Payment days must be a whole number."],
    ["soon", false, "Payment days must be a whole number."],
    ["12.5", false, "Payment days must be a whole number."],
    ["1,000", false, "Payment days must be a whole number."],
    ["2e3", false, "Payment days must be a whole number."],
    ["3 0", false, "Payment days must be a whole number."],
    // Past the 32 bits the back end reads.
    ["2147483648", false, "Payment days must be a whole number."],
    ["soon", true, "Payment days must be a whole number."],
  ])("%j (optional %s) says %j", (text, optional, words) => {
    expect(wholeProblem("Payment days", text, { optional })).toBe(words);
  });

  it("reads what it takes and throws its words for the rest", () => {
    expect(wholeOf("IPA days", " 14 ")).toBe(14);
    expect(optionalWholeOf("Cut-off day", " ")).toBeNull();
    expect(() => wholeOf("IPA days", "soon")).toThrow("IPA days must be a whole number.");
  });
});

describe("a date field", () => {
  it.each([
    ["", null],
    ["2026-01-31", null],
    [" 2026-1-5 ", null],
    ["2024-02-29", null],
    ["2025-02-29", "Start must be a date (YYYY-MM-DD)."],
    ["2026-13-01", "Start must be a date (YYYY-MM-DD)."],
    ["2026-04-31", "Start must be a date (YYYY-MM-DD)."],
    ["31/01/2026", "Start must be a date (YYYY-MM-DD)."],
    ["0000-01-01", "Start must be a date (YYYY-MM-DD)."],
    ["soon", "Start must be a date (YYYY-MM-DD)."],
  ])("%j says %j", (text, words) => {
    expect(dateProblem("Start", text)).toBe(words);
  });
});

describe("a call's arguments", () => {
  it.each([
    [{ terms: { payDays: Number.NaN } }, true],
    [{ list: [1, Number.POSITIVE_INFINITY] }, true],
    [{ terms: { payDays: 30, cutoffDay: null, form: "x" } }, false],
    [null, false],
  ])("%j holds a number JSON cannot carry: %s", (args, holds) => {
    expect(holdsNonNumber(args)).toBe(holds);
  });

  it("never go out holding one", async () => {
    const sent: string[] = [];
    setTransport(async (name) => {
      sent.push(name);
      return { ok: null };
    });
    await expect(invoke("update_terms", { terms: { payDays: Number.NaN } })).rejects.toThrow(NOT_A_NUMBER);
    await invoke("update_terms", { terms: { payDays: 30 } });
    expect(sent).toEqual(["update_terms"]);
  });
});
