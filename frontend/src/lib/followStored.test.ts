import { describe, expect, it } from "vitest";
import { differsFrom, followStored, typedFrom } from "./followStored";

describe("followStored", () => {
  it("keeps what was typed over and takes the new stored value elsewhere", () => {
    const opened = typedFrom({ profit: "5", risk: "2", notes: "" });
    const typing = { ...opened, typed: { ...opened.typed, profit: "6" } };
    const cases: [string, { profit: string; risk: string; notes: string }, { profit: string; risk: string; notes: string }][] = [
      ["another field saved", { profit: "5", risk: "3", notes: "" }, { profit: "6", risk: "3", notes: "" }],
      ["the typed field saved as typed", { profit: "6", risk: "2", notes: "" }, { profit: "6", risk: "2", notes: "" }],
      ["the typed field changed by someone else", { profit: "7", risk: "2", notes: "x" }, { profit: "6", risk: "2", notes: "x" }],
    ];
    for (const [name, stored, shown] of cases) {
      const next = followStored(typing, stored);
      expect(next.typed, name).toEqual(shown);
      expect(next.base, name).toEqual(stored);
    }
  });

  it("a field typed back to its stored value follows again", () => {
    const form = { typed: { a: "1" }, base: { a: "1" } };
    expect(followStored(form, { a: "2" }).typed).toEqual({ a: "2" });
    expect(differsFrom({ a: "1" }, { a: "1" })).toBe(false);
    expect(differsFrom({ a: "1" }, { a: "2" })).toBe(true);
  });
});
