import { describe, expect, it } from "vitest";
import { labelOf } from "./labels";

const STATUS = { draft: "Draft", approved: "Approved" } as const;

describe("labelOf", () => {
  it.each([
    ["draft", "Draft"],
    ["approved", "Approved"],
    ["archived", "archived"],
    [null, ""],
  ])("%s reads as %s", (code, label) => {
    expect(labelOf(STATUS, code)).toBe(label);
  });
});
