import { describe, expect, it } from "vitest";
import { certifiedWarning } from "./certifiedItems";

describe("certified items", () => {
  it("warns only when a certified item is among those changed, naming how many", () => {
    const certified = new Set([1, 2, 3]);
    const cases: [number[], string | null][] = [
      [[9], null],
      [[], null],
      [[1], "This item is"],
      [[1, 9], "One of these items is"],
      [[1, 2, 9], "2 of these items are"],
    ];
    for (const [ids, start] of cases) {
      const w = certifiedWarning(ids, certified);
      if (start === null) expect(w, ids.join()).toBeNull();
      else expect(w?.startsWith(`${start} in an issued certificate`), ids.join()).toBe(true);
    }
  });
});
