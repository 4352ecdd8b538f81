import { describe, expect, it } from "vitest";
import type { AiParticular } from "../../generated/bindings";
import { appliedMessage } from "./AskAiWindow";

const p = (key: string, label: string): AiParticular => ({ key, label, value: "x", page: null });

describe("the message after Apply", () => {
  it.each([
    [
      "names what was applied by its label",
      [p("commencement", "Commencement date"), p("retention_pct", "Retention %")],
      ["commencement", "retention_pct"],
      "Applied to the terms: Commencement date, Retention %.",
    ],
    [
      "names what was left out and why",
      [p("retention_pct", "Retention %"), p("contract_sum", "Contract price"), p("dlp", "Defects period (days)"), p("delay_damages", "Delay damages per day")],
      ["retention_pct"],
      "Applied to the terms: Retention %. Not applied: Contract price (not a contract term), Defects period (days) (not a whole number of days), Delay damages per day (not a contract term).",
    ],
    [
      "says when nothing was applied",
      [p("contract_sum", "Contract price")],
      [],
      "No particular could be applied to the terms. Not applied: Contract price (not a contract term).",
    ],
    ["names a known key by its own label", [p("vat_pct", "Value added tax")], ["vat_pct"], "Applied to the terms: VAT %."],
    [
      "names an unknown key by the reader's label",
      [p("bond", " Performance bond ")],
      [],
      "No particular could be applied to the terms. Not applied: Performance bond (not a contract term).",
    ],
  ])("%s", (_name, ticked, applied, want) => {
    expect(appliedMessage(ticked, applied)).toBe(want);
  });
});
