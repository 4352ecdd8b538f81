import { describe, expect, it } from "vitest";
import type { Access, ModuleCatalogue, ModuleDef, WindowKey } from "../../generated/bindings";
import { stagesFor, tickedOf, toggled } from "./guideModel";

const mod = (key: WindowKey, stage: number): ModuleDef => ({ key, title: key, stage, alias: key, available: true, needsProject: true });
const catalogue: ModuleCatalogue = {
  stages: [
    { no: 1, title: "Tender" },
    { no: 2, title: "Contract" },
    { no: 3, title: "Valuation" },
  ],
  modules: [mod("tender", 1), mod("boq", 2), mod("bills", 2), mod("payment_applications", 3)],
};

describe("the stages a user works in", () => {
  it("lists the windows the user may open, stage by stage, and leaves empty stages out", () => {
    const access: Record<string, Access> = { tender: "none", boq: "read", bills: "none", payment_applications: "write" };
    const stages = stagesFor(catalogue, (k) => access[k] ?? "none");
    expect(stages.map((s) => [s.stage.title, s.modules.map((m) => m.key)])).toEqual([
      ["Contract", ["boq"]],
      ["Valuation", ["payment_applications"]],
    ]);
  });
});

describe("the checklist's ticks", () => {
  it.each([
    [undefined, []],
    ["", []],
    ["not json", []],
    ['{"boq":true}', []],
    ['["boq", 3, "bills"]', ["boq", "bills"]],
  ])("%s reads as %j", (text, ticked) => {
    expect(tickedOf(text)).toEqual(ticked);
  });

  it("ticks and unticks one window", () => {
    expect(toggled(["boq"], "bills")).toEqual(["boq", "bills"]);
    expect(toggled(["boq", "bills"], "boq")).toEqual(["bills"]);
  });
});
