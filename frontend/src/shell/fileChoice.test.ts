import { describe, expect, it } from "vitest";
import { chooseTyped, type ChoiceRules, type PathStatus } from "./fileChoice";
import { PDF_FILES, XLSX_FILES } from "../lib/fileDialogs";

// A disk of a few paths; every path asked about is written down.
function disk(entries: Record<string, "file" | "folder">) {
  const asked: string[] = [];
  const status = async (path: string): Promise<PathStatus> => {
    asked.push(path);
    const e = entries[path];
    return { exists: e !== undefined, folder: e === "folder" };
  };
  return { status, asked };
}

const DISK = { "/w/a.xlsx": "file", "/w/jobs": "folder", "/w/b.pdf": "file" } as const;
const rules = (save: boolean, status: ChoiceRules["status"]): ChoiceRules => ({ save, filters: [XLSX_FILES, PDF_FILES], filter: null, status });

describe("a name confirmed in the file browser", () => {
  it.each([
    // typed, folder listed, save?, what it comes to
    ["a.xlsx", null, false, { kind: "wait" }],
    ["a", null, true, { kind: "wait" }],
    ["/w/a.xlsx", null, false, { kind: "chosen", path: "/w/a.xlsx" }],
    ["/w/new", null, true, { kind: "chosen", path: "/w/new.xlsx" }],
    ["/w/a", null, true, { kind: "replace", path: "/w/a.xlsx" }],
    [" a.xlsx ", "/w", false, { kind: "chosen", path: "/w/a.xlsx" }],
    ["missing.xlsx", "/w", false, { kind: "missing", path: "/w/missing.xlsx" }],
    ["jobs", "/w", false, { kind: "folder", path: "/w/jobs" }],
    ["jobs", "/w", true, { kind: "folder", path: "/w/jobs" }],
    ["b.pdf", "/w", true, { kind: "replace", path: "/w/b.pdf" }],
  ] as const)("%j in %s (save: %s)", async (typed, folder, save, expected) => {
    const d = disk(DISK);
    expect(await chooseTyped(typed, folder, rules(save, d.status))).toEqual(expected);
    // Waiting asks nothing of the disk, so nothing is decided about a folder not yet known.
    if (expected.kind === "wait") expect(d.asked).toEqual([]);
  });

  it("counts once the listing arrives: the waiting name is taken in the folder listed", async () => {
    const d = disk(DISK);
    const typed = "a";
    expect(await chooseTyped(typed, null, rules(true, d.status))).toEqual({ kind: "wait" });
    expect(await chooseTyped(typed, "/w", rules(true, d.status))).toEqual({ kind: "replace", path: "/w/a.xlsx" });
    expect(d.asked).toEqual(["/w/a", "/w/a.xlsx"]);
  });
});
