import { describe, expect, it } from "vitest";
import type { InputType } from "../../generated/bindings";
import { previewLine, shownFields, shownValue, tabLabel, valuesToSend } from "./inputsModel";

const type: InputType = {
  key: "early_warnings",
  label: "Early warnings",
  fields: [
    { key: "ref", label: "Ref.", kind: "text", options: [] },
    { key: "description", label: "Description", kind: "long", options: [] },
    { key: "action", label: "Action", kind: "long", options: [] },
    { key: "likelihood", label: "Likelihood", kind: "select", options: ["High", "Medium", "Low"] },
  ],
};

describe("inputs dialog rules", () => {
  it("shows the long texts a row is read by, and no other", () => {
    expect(shownFields(type).map((f) => f.key)).toEqual(["ref", "description", "likelihood"]);
  });

  it.each([
    [undefined, "Early warnings (0)"],
    [[{ id: 1, values: {} }], "Early warnings (1)"],
  ])("labels a tab with its count", (rows, label) => {
    expect(tabLabel(type, rows)).toBe(label);
  });

  it("words a preview line", () => {
    expect(previewLine({ kind: "remarks", label: "Remarks", new: 2, updates: 1, hiddenSheet: false })).toBe("Remarks: 2 new, 1 update(s)");
    expect(previewLine({ kind: "remarks", label: "Remarks", new: 0, updates: 3, hiddenSheet: true })).toBe(
      "Remarks: 0 new, 3 update(s) (from a sheet hidden in the workbook)",
    );
  });

  it.each([
    [{}, "High"],
    [{ likelihood: "Low" }, "Low"],
    [{ likelihood: "Unknown" }, "High"],
  ])("shows a choice from %j as %s", (values, shown) => {
    expect(shownValue(type.fields[3], values)).toBe(shown);
  });

  it.each([
    ["an edit keeps every stored field", { ref: "EW-1", action: "Call", likelihood: "Low" }, { action: "" }, { ref: "EW-1", action: "", likelihood: "Low" }],
    ["a new row sends what was changed", null, { ref: "", action: "Call" }, { ref: "", action: "Call" }],
    ["a first choice is left to the back end", null, { likelihood: "High", action: "Call" }, { action: "Call" }],
    ["another choice is sent", null, { likelihood: "Low" }, { likelihood: "Low" }],
  ])("%s", (_name, original, changed, sent) => {
    expect(valuesToSend(type, original, changed)).toEqual(sent);
  });
});
