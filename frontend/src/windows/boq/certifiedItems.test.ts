import { describe, expect, it } from "vitest";
import { certifiedWarning } from "./certifiedItems";

describe("certified items", () => {
  it("warns only when a certified item is among those changed, naming the certified ones", () => {
    const certified = new Set([1, 2, 3, 4, 5, 6, 7]);
    const nameOf = (id: number) => `1.00${id}`;
    const cases: [number[], string | null][] = [
      [[9], null],
      [[], null],
      [[1], "Item 1.001 is"],
      [[1, 9, 1], "Item 1.001 is"],
      [[1, 2, 9], "Items 1.001 and 1.002 are"],
      [[3, 1, 2], "Items 1.003, 1.001 and 1.002 are"],
      [[1, 2, 3, 4, 5, 6, 7], "Items 1.001, 1.002, 1.003, 1.004, 1.005 and 2 more are"],
    ];
    for (const [ids, start] of cases) {
      const w = certifiedWarning(ids, certified, nameOf);
      if (start === null) expect(w, ids.join()).toBeNull();
      else expect(w, ids.join()).toBe(`${start} in an issued certificate, which keeps the figures it was issued at; the next application is valued as changed.`);
    }
  });
});
