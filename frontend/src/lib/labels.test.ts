import { describe, expect, it } from "vitest";
import { ENUMERATIONS, type EnumerationName } from "../generated/bindings";
import { backupKindLabel, ENUMERATION_LABELS, labelOf, particularKeyLabel } from "./labels";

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

describe("backupKindLabel", () => {
  it.each([
    ["auto", "Automatic"],
    ["close", "On closing"],
    ["manual", "Manual"],
    ["before-restore", "Before restore"],
    ["pre-migration-v3", "Before upgrade (schema 3)"],
    ["pre-migration-vx", "pre-migration-vx"],
    ["nightly", "nightly"],
  ])("%s reads as %s", (kind, label) => {
    expect(backupKindLabel(kind)).toBe(label);
  });
});

describe("particularKeyLabel", () => {
  // A key the assistant made up, or one that only looks like a known one, is no term.
  it.each([
    ["vat_pct", "VAT %"],
    ["dlp", "Defects period (days)"],
    ["contract_sum", "Contract price"],
    ["VAT_PCT", "Other"],
    ["toString", "Other"],
  ])("%s reads as %s", (key, label) => {
    expect(particularKeyLabel(key)).toBe(label);
  });
});

describe("label tables", () => {
  // Every code the back end can send has a label, and no table labels a code
  // the back end does not know.
  it.each(Object.entries(ENUMERATIONS))("labels every %s", (name, values) => {
    const labels = ENUMERATION_LABELS[name as EnumerationName] as Record<string, string>;
    expect(values.filter((v) => typeof labels[v] !== "string" || labels[v].trim() === "")).toEqual([]);
    expect(Object.keys(labels).sort()).toEqual([...values].sort());
  });

  // A select offers each choice once: two codes with one label could not be told apart.
  const offered: EnumerationName[] = [
    "ProjectStatus",
    "ContractType",
    "ValuationBasis",
    "ApplicationStatus",
    "Access",
    "BillKind",
    "UdfKind",
    "AnalysisLineKind",
    "PackageStatus",
    "MapBy",
    "CurveShape",
    "PositionUnit",
    "ExpenseStatus",
    "IrStatus",
    "SheetStatus",
    "DraftSource",
    "VoIntegration",
    "VoLineMode",
    "SubcontractStatus",
    "NoticeStatus",
  ];
  it.each(offered)("gives every %s its own label", (name) => {
    const labels = ENUMERATION_LABELS[name] as Record<string, string>;
    const shown = (ENUMERATIONS[name] as readonly string[]).map((v) => labels[v]);
    expect(new Set(shown).size).toBe(shown.length);
  });
});
