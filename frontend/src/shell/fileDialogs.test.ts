import { describe, expect, it } from "vitest";
import { folderAfter, pickPrompt, savePrompt, PDF_FILES, WORKBOOK_FILES, XLSX_FILES } from "./fileDialogs";

describe("file dialogs", () => {
  it("starts a save in the folder with the default name and lists the kinds of file", () => {
    const p = savePrompt({ title: "Export", defaultName: "VO register.xlsx", filters: [XLSX_FILES] }, "/home/qs/jobs");
    expect(p).toEqual({ title: "Export", label: "Save as (.xlsx)", initial: "/home/qs/jobs/VO register.xlsx", confirm: "Save" });
  });

  it("starts a pick in the folder with no name", () => {
    const p = pickPrompt({ title: "Import BOQ", filters: [WORKBOOK_FILES, PDF_FILES], confirm: "Preview" }, "C:\\jobs");
    expect(p.initial).toBe("C:\\jobs\\");
    expect(p.label).toBe("File (.xlsx, .xls, .ods, .pdf)");
    expect(p.confirm).toBe("Preview");
  });

  it.each([
    [null, "/a", "/a"],
    ["/b/c/file.xlsx", "/a", "/b/c"],
    ["file.xlsx", "/a", "/a"],
  ])("remembers the folder of %s", (path, previous, expected) => {
    expect(folderAfter(path, previous)).toBe(expected);
  });
});
