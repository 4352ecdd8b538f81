import { describe, expect, it } from "vitest";
import { APPLICATION_STATUS_VALUES, CONTRACT_TYPE_VALUES, PROJECT_STATUS_VALUES, VALUATION_BASIS_VALUES } from "../generated/bindings";
import {
  ACCESS_LEVEL_LABELS,
  ACCESS_LEVEL_VALUES,
  APPLICATION_STATUS_LABELS,
  CONTRACT_TYPE_LABELS,
  labelOf,
  PROJECT_STATUS_LABELS,
  VALUATION_BASIS_LABELS,
} from "./labels";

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

describe("label tables", () => {
  // A select offers each choice once: two codes with one label could not be told apart.
  it.each([
    ["project status", PROJECT_STATUS_VALUES, PROJECT_STATUS_LABELS],
    ["contract type", CONTRACT_TYPE_VALUES, CONTRACT_TYPE_LABELS],
    ["valuation basis", VALUATION_BASIS_VALUES, VALUATION_BASIS_LABELS],
    ["application status", APPLICATION_STATUS_VALUES, APPLICATION_STATUS_LABELS],
    ["access level", ACCESS_LEVEL_VALUES, ACCESS_LEVEL_LABELS],
  ] as [string, readonly string[], Record<string, string>][])("gives every %s its own label", (_, values, labels) => {
    const shown = values.map((v) => labels[v]);
    expect(shown.every((l) => typeof l === "string" && l.trim() !== "")).toBe(true);
    expect(new Set(shown).size).toBe(values.length);
    expect(Object.keys(labels).sort()).toEqual([...values].sort());
  });
});
