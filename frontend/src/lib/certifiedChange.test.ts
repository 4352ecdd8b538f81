import { describe, expect, it } from "vitest";
import type { IssuedChange, MovedValue, ShiftedApplication } from "../generated/bindings";
import { deleteRefusal, issuedQuestion, issuedTitle } from "./certifiedChange";

const moved = (
  no: number,
  status: ShiftedApplication["status"],
  amount: string,
  newAmount: string,
  change: string,
  more: Partial<ShiftedApplication> = {},
): ShiftedApplication => ({
  periodId: no,
  no,
  status,
  ipcRef: "",
  amount,
  newAmount,
  change,
  certifiedAmount: status === "submitted" ? amount : null,
  newCertifiedAmount: status === "submitted" ? newAmount : null,
  values: [],
  lines: [],
  bills: [],
  ...more,
});
const item = (ref: string, description = "") => ({ itemId: 0, ref, description });
// What a refusal carries, with no change of currency unless given.
type Shown = Pick<IssuedChange, "items" | "applications"> & Partial<IssuedChange>;
const whole = (c: Shown): IssuedChange => ({ currency: null, newCurrency: null, fingerprint: "0123456789abcdef", ...c });
const value = (ref: string, amount: string, newAmount: string, more: Partial<MovedValue> = {}): MovedValue => ({
  itemId: 0,
  ref,
  description: "",
  isSummary: false,
  which: "sub",
  amount,
  newAmount,
  ...more,
});

describe("the question before a change to figures sent out", () => {
  it("names the items that move and each application with its amounts, thousands separated", () => {
    const cases: [Shown, string][] = [
      [
        { items: [item("2.01")], applications: [moved(2, "submitted", "296.25", "266.25", "-30.00")] },
        "Item 2.01 is valued in an application already sent out: No. 2 (submitted) 296.25 → 266.25 (−30.00).",
      ],
      [
        {
          items: [item("A1"), item("", "Timber door set")],
          applications: [moved(1, "certified", "598524.49", "598695.87", "171.38"), moved(2, "submitted", "1200.00", "1200.00", "0.00")],
        },
        "Items A1 and “Timber door set” are valued in applications already sent out: No. 1 (certified, when reopened) 598,524.49 → 598,695.87 (+171.38); No. 2 (submitted) amount due unchanged. An issued certificate itself keeps what it shows; its figures “when reopened” are what reopening it would give, and the next application is valued as changed.",
      ],
      [
        { items: ["1", "2", "3", "4", "5", "6", "7"].map((r) => item(r)), applications: [moved(3, "paid", "31027.89", "0.00", "-31027.89")] },
        "Items 1, 2, 3, 4, 5 and 2 more are valued in an application already sent out: No. 3 (paid, when reopened) 31,027.89 → 0.00 (−31,027.89). An issued certificate itself keeps what it shows; its figures “when reopened” are what reopening it would give, and the next application is valued as changed.",
      ],
      [
        {
          items: [item("2.01")],
          applications: [moved(3, "submitted", "4337.23", "4337.23", "0.00", { values: [value("2.00", "11138.00", "6200.00", { isSummary: true })] })],
        },
        "Item 2.01 is valued in an application already sent out: No. 3 (submitted) amount due unchanged, heading 2.00 11,138.00 → 6,200.00.",
      ],
      [
        {
          items: [item("ENG.01")],
          applications: [
            moved(3, "submitted", "4337.23", "4337.23", "0.00", {
              certifiedAmount: "6522.23",
              newCertifiedAmount: "9799.73",
              values: [value("ENG.01", "0.00", "3277.50", { which: "appr" })],
            }),
          ],
        },
        "Item ENG.01 is valued in an application already sent out: No. 3 (submitted) amount due unchanged, certified 6,522.23 → 9,799.73, ENG.01 0.00 → 3,277.50 certified.",
      ],
      [
        { items: [], applications: [moved(3, "submitted", "4337.23", "3257.20", "-1080.03", { certifiedAmount: "4337.23", newCertifiedAmount: "3257.20" })] },
        "The change moves an application already sent out: No. 3 (submitted) 4,337.23 → 3,257.20 (−1,080.03).",
      ],
      [
        {
          items: [item("VO-01.1")],
          applications: [
            moved(3, "submitted", "4337.23", "4337.23", "0.00", {
              lines: [
                { line: "a", amount: "17763.00", newAmount: "18783.00" },
                { line: "b", amount: "1020.00", newAmount: "0.00" },
              ],
            }),
          ],
        },
        "Item VO-01.1 is valued in an application already sent out: No. 3 (submitted) amount due unchanged, work done 17,763.00 → 18,783.00 and variations 1,020.00 → 0.00.",
      ],
      [
        {
          items: [],
          applications: [
            moved(3, "submitted", "1077386.66", "1077354.77", "-31.89", {
              certifiedAmount: "1077386.66",
              newCertifiedAmount: "1077354.77",
              lines: [{ line: "e", amount: "56704.56", newAmount: "56736.45" }],
            }),
          ],
        },
        "The change moves an application already sent out: No. 3 (submitted) 1,077,386.66 → 1,077,354.77 (−31.89), retention 56,704.56 → 56,736.45.",
      ],
      [
        {
          items: [item("1.2")],
          applications: [
            moved(3, "submitted", "9340.00", "9340.00", "0.00", {
              bills: [
                { billId: 1, no: "1", name: "Substructure", amount: "780.00", newAmount: "680.00" },
                { billId: 3, no: "3", name: "", amount: "5000.00", newAmount: "5100.00" },
              ],
            }),
          ],
        },
        "Item 1.2 is valued in an application already sent out: No. 3 (submitted) amount due unchanged, bill 1 Substructure 780.00 → 680.00 and bill 3 5,000.00 → 5,100.00.",
      ],
      [
        { items: [], applications: [moved(3, "submitted", "5203.75", "5203.75", "0.00")], currency: "SAR", newCurrency: "USD" },
        "The change moves an application already sent out: No. 3 (submitted) amount due unchanged. Its figures are shown in USD instead of SAR.",
      ],
    ];
    for (const [change, text] of cases) expect(issuedQuestion(whole(change))).toBe(text);
  });

  it("is titled by what moves: certified items, items of a submitted application, or only its amount due", () => {
    const cases: [Shown, string][] = [
      [
        { items: [item("A1")], applications: [moved(1, "paid", "351233.00", "354545.00", "3312.00"), moved(2, "submitted", "10.00", "20.00", "10.00")] },
        "Change a certified item",
      ],
      [{ items: [item("A1"), item("A2")], applications: [moved(1, "certified", "1.00", "2.00", "1.00")] }, "Change certified items"],
      [{ items: [item("A3")], applications: [moved(2, "submitted", "10.00", "20.00", "10.00")] }, "Change an item of a submitted application"],
      [{ items: [], applications: [moved(2, "submitted", "7475.00", "7425.00", "-50.00")] }, "Change a submitted application"],
      [{ items: [], applications: [moved(2, "submitted", "1.00", "2.00", "1.00"), moved(3, "submitted", "1.00", "2.00", "1.00")] }, "Change submitted applications"],
    ];
    for (const [change, title] of cases) expect(issuedTitle(whole(change))).toBe(title);
  });

  it("refuses at once a deletion of certified items, naming a heading's certified sub-items", () => {
    const cases: [Parameters<typeof deleteRefusal>[0], string | null][] = [
      [[{ name: "1.3", certified: [], heading: false }], null],
      [
        [{ name: "2.01", certified: ["2.01"], heading: false }],
        "Item 2.01 is valued in an issued certificate, so it cannot be deleted; omit it by a variation instead.",
      ],
      [
        [{ name: "2.1", certified: ["2.1.1", "2.1.3"], heading: true }],
        "Heading 2.1 holds items 2.1.1 and 2.1.3, valued in an issued certificate, so it cannot be deleted; omit them by a variation instead.",
      ],
      [
        [
          { name: "1.3", certified: [], heading: false },
          { name: "2.1", certified: ["2.1.1"], heading: true },
          { name: "3.1", certified: ["3.1"], heading: false },
        ],
        "Items 2.1.1 and 3.1 are valued in an issued certificate, so they cannot be deleted; omit them by a variation instead.",
      ],
    ];
    for (const [picked, text] of cases) expect(deleteRefusal(picked)).toBe(text);
  });
});
