import { describe, expect, it } from "vitest";
import { folderAfter, isAbsolutePath, matchesFilter, withExtension, PDF_FILES, WORKBOOK_FILES, XLSX_FILES } from "./fileDialogs";

describe("file dialogs", () => {
  it.each([
    ["Bill 1.XLSX", WORKBOOK_FILES, true],
    ["rates.ods", WORKBOOK_FILES, true],
    ["rates.ods.pdf", WORKBOOK_FILES, false],
    ["xlsx", XLSX_FILES, false],
    ["anything", null, true],
  ])("shows %s under %o: %s", (name, filter, shown) => {
    expect(matchesFilter(name, filter)).toBe(shown);
  });

  it.each([
    ["Valuation 3", null, "Valuation 3.xlsx"],
    ["Valuation 3.XLSX", null, "Valuation 3.XLSX"],
    ["Report", PDF_FILES, "Report.pdf"],
    ["v1.2", null, "v1.2.xlsx"],
  ])("saves %s with the kind chosen", (name, chosen, expected) => {
    expect(withExtension(name, [XLSX_FILES, PDF_FILES], chosen)).toBe(expected);
  });

  it.each([
    ["/home/qs/a.xlsx", true],
    ["C:\\jobs\\a.xlsx", true],
    ["\\\\server\\share\\a.xlsx", true],
    ["a.xlsx", false],
    ["jobs/a.xlsx", false],
  ])("takes %s as a whole path: %s", (path, absolute) => {
    expect(isAbsolutePath(path)).toBe(absolute);
  });

  it.each([
    [null, "/a", "/a"],
    ["/b/c/file.xlsx", "/a", "/b/c"],
    ["file.xlsx", "/a", "/a"],
  ])("remembers the folder of %s", (path, previous, expected) => {
    expect(folderAfter(path, previous)).toBe(expected);
  });
});
