import { describe, expect, it } from "vitest";
import type { ShiftedApplication } from "../generated/bindings";
import { certifiedWarning, joinedQuestion, movedApplicationsText } from "./certifiedChange";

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

describe("moved applications", () => {
  const moved = (no: number, status: ShiftedApplication["status"], amount: string, newAmount: string, change: string): ShiftedApplication => ({
    periodId: no,
    no,
    status,
    ipcRef: "",
    amount,
    newAmount,
    change,
  });
  it("names each application sent out, with its amount before and after, or none", () => {
    const cases: [ShiftedApplication[], string | null][] = [
      [[], null],
      [
        [moved(2, "submitted", "735,014.63", "766,042.52", "31,027.89")],
        "Application already sent out that values the item: No. 2 (submitted) 735,014.63 → 766,042.52 (+31,027.89).",
      ],
      [
        [moved(1, "paid", "400.00", "200.00", "-200.00"), moved(2, "submitted", "200.00", "200.00", "0.00")],
        "Applications already sent out that value these items: No. 1 (paid, when reopened) 400.00 → 200.00 (−200.00); No. 2 (submitted) unchanged.",
      ],
    ];
    for (const [list, text] of cases) expect(movedApplicationsText(list, list.length)).toBe(text);
    expect(joinedQuestion("A.", null, "B.")).toBe("A. B.");
    expect(joinedQuestion(null, null)).toBeNull();
  });
});
