// The blank line a rate analysis's grid starts from, a line as it is saved
// and the build-up's figures.
import type { AnalysisLine } from "../../generated/bindings";

// perUnit and cost are computed by the back end; they travel but are not read.
export function blankLine(): AnalysisLine {
  return { id: null, kind: "labour", description: "", unit: "", qty: "", rate: "", productivity: null, wastePct: null, perUnit: "", cost: "" };
}

// Blank optional figures go out as null, so the line has none.
export function lineToSave(line: AnalysisLine): AnalysisLine {
  const opt = (v: string | null) => (v === null || v.trim() === "" ? null : v);
  return { ...line, productivity: opt(line.productivity), wastePct: opt(line.wastePct) };
}

export const BUILD_UP = [
  ["labour", "Labour"],
  ["plant", "Plant"],
  ["material", "Material"],
  ["subcontract", "Subcontract"],
  ["direct", "Direct cost"],
  ["markup", "Markup"],
  ["rate", "Analysed rate"],
] as const;
