import { describe, expect, it } from "vitest";
import { blankLine, lineToSave } from "./rateModel";

describe("lineToSave", () => {
  it("sends blank productivity and waste as none and keeps the rest as typed", () => {
    const line = { ...blankLine(), qty: "1,250.5", productivity: "  ", wastePct: "2.5" };
    expect(lineToSave(line)).toEqual({ ...line, productivity: null, wastePct: "2.5" });
  });
});
