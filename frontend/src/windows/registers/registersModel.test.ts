import { describe, expect, it } from "vitest";
import type { ColDef, RegisterDef, RegisterRowView } from "../../generated/bindings";
import { cellText, exportFileName, matchesFilter, shownColumns, tabLabel, weightsChanged } from "./registersModel";

const col = (key: string, kind: ColDef["kind"]): ColDef => ({ key, label: key, kind, computed: false, options: [] });

describe("registers window model", () => {
  it("labels tabs without the part in parentheses, with the count above 0", () => {
    expect(tabLabel("Commitments (POs & subcontract orders)", 0)).toBe("Commitments");
    expect(tabLabel("Tender register (bid / no-bid)", 3)).toBe("Tender register (3)");
    expect(tabLabel("Price adjustment (cl. 13.8)", 0)).toBe("Price adjustment");
    expect(tabLabel("Risk & opportunity", 2)).toBe("Risk & opportunity (2)");
  });

  it("shows long columns only when they say what the row is", () => {
    const def: RegisterDef = {
      key: "risk",
      name: "Risk",
      refPrefix: "R-",
      statuses: [],
      cols: [col("description", "long"), col("response", "long"), col("owner", "text")],
    };
    expect(shownColumns(def).map((c) => c.key)).toEqual(["description", "owner"]);
  });

  it("writes money with separators and two decimals, percentages with a sign", () => {
    expect(cellText(col("m", "money"), "1234567.5")).toBe("1,234,567.50");
    expect(cellText(col("m", "money"), "-1000")).toBe("-1,000.00");
    expect(cellText(col("m", "money"), "abc")).toBe("abc");
    expect(cellText(col("p", "pct"), "12.5")).toBe("12.5 %");
    expect(cellText(col("p", "pct"), undefined)).toBe("");
    expect(cellText(col("n", "number"), "1.0825")).toBe("1.0825");
  });

  it("filters on the row's JSON in lower case", () => {
    const row: RegisterRowView = { id: 1, ref: "R-001", status: "Open", values: { owner: "Site Team" }, flag: null, flagLevel: null };
    expect(matchesFilter(row, "")).toBe(true);
    expect(matchesFilter(row, "SITE")).toBe(true);
    expect(matchesFilter(row, "closed")).toBe(false);
  });

  it("names the export after the project and the register", () => {
    expect(exportFileName("P-1", "Commitments (POs & subcontract orders)")).toBe("P-1 Commitments POs  subcontract orders.xlsx");
    expect(exportFileName("P-1", "Price adjustment (cl. 13.8)")).toBe("P-1 Price adjustment cl 138.xlsx");
  });

  it("offers to save weights only while one differs", () => {
    expect(weightsChanged(["0.15", "0.35"], ["0.15", "0.35"])).toBe(false);
    expect(weightsChanged(["0.15", "0.35"], ["0.2", "0.35"])).toBe(true);
    expect(weightsChanged(null, ["0.2"])).toBe(false);
  });
});
