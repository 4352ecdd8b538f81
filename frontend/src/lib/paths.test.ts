import { describe, expect, it } from "vitest";
import { fileName, folderOf, isWorkspaceFile, joinPath } from "./paths";

describe("paths", () => {
  it.each([
    ["/home/qs/Corvane/Default.cvzdb", "Default.cvzdb", "/home/qs/Corvane"],
    ["C:\\Users\\qs\\Documents\\Corvane\\Site.cvzdb", "Site.cvzdb", "C:\\Users\\qs\\Documents\\Corvane"],
    ["/Root.cvzdb", "Root.cvzdb", "/"],
    ["Plain.cvzdb", "Plain.cvzdb", ""],
    ["/data/folder/", "folder", "/data"],
  ])("%s", (path, name, folder) => {
    expect(fileName(path)).toBe(name);
    expect(folderOf(path)).toBe(folder);
  });

  it.each([
    ["/tmp/x", "a.zip", "/tmp/x/a.zip"],
    ["/", "a.zip", "/a.zip"],
    ["C:\\Temp", "a.zip", "C:\\Temp\\a.zip"],
    ["", "a.zip", "a.zip"],
  ])("joinPath(%s, %s)", (folder, name, joined) => {
    expect(joinPath(folder, name)).toBe(joined);
  });

  it.each([
    ["Site.CVZDB", true],
    ["site.cvzdb", true],
    ["site.cvz", false],
    ["site.cvzdb.bak", false],
  ])("isWorkspaceFile(%s) = %s", (path, yes) => {
    expect(isWorkspaceFile(path)).toBe(yes);
  });
});
