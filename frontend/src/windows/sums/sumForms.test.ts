import { describe, expect, it } from "vitest";
import type { SumRow } from "../../generated/bindings";
import { amount, instructionFormOf, instructionOf, newInstructionForm, sumChoices, sumTitle } from "./sumForms";

describe("instruction form", () => {
  it("sends the texts as typed and a blank quantity as none", () => {
    const form = { ...newInstructionForm(7, "2026-03-05"), ref: " PSI-1 ", amount: "1,250.5", qty: "  " };
    expect(instructionOf(form, null)).toEqual({
      ok: true,
      instruction: { id: null, itemId: 7, ref: " PSI-1 ", date: "2026-03-05", description: "", amount: "1,250.5", qty: null },
    });
    expect(instructionOf({ ...form, qty: "2.5" }, 3)).toMatchObject({ ok: true, instruction: { id: 3, qty: "2.5" } });
  });
  it("needs a sum", () => {
    expect(instructionOf(newInstructionForm(null, "2026-03-05"), null)).toEqual({ ok: false, message: "Choose the sum the instruction is issued against." });
  });
  it("reads a listed instruction back", () => {
    expect(instructionFormOf({ id: 1, itemId: 2, ref: "A", date: "2026-01-01", description: "d", amount: "5.00", qty: null })).toEqual({
      itemId: "2",
      ref: "A",
      date: "2026-01-01",
      description: "d",
      amount: "5.00",
      qty: "",
    });
  });
  it("groups amounts", () => {
    expect(amount("-1200.00")).toBe("-1,200.00");
  });
  it("marks a deleted sum and offers it only to the instruction issued against it", () => {
    const sum = (itemId: number, deleted: boolean): SumRow => ({
      itemId,
      ref: `PS${itemId}`,
      description: "Landscaping",
      bill: "Sums",
      kind: "ps",
      allowance: "0.00",
      instructed: "0.00",
      balance: "0.00",
      certified: "0.00",
      adjustment: "0.00",
      check: false,
      instructions: 1,
      deleted,
    });
    const sums = [sum(1, false), sum(2, true)];
    expect(sumTitle(sums[1])).toBe("PS2 (deleted) – Landscaping");
    expect(sumChoices(sums, "").map((s) => s.itemId)).toEqual([1]);
    expect(sumChoices(sums, "2").map((s) => s.itemId)).toEqual([1, 2]);
  });
});
