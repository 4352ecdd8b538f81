import { describe, expect, it } from "vitest";
import type { CvzInfo, MergeReport } from "../../generated/bindings";
import { fileSummary, proposedCode, reportLine } from "./projectFileText";

const info: CvzInfo = {
  code: "T-1",
  name: "Tower",
  exportedAt: "2026-01-02T03:04:05.123+00:00",
  exportedBy: "Ann",
  appVersion: "0.5.0",
  items: 12,
  periods: 3,
  matchingProject: null,
};
const report: MergeReport = { projectId: 1, inserted: 4, updated: 2, unchanged: 9, lockedSkipped: 0, conflicts: [], warnings: [] };

describe("project file texts", () => {
  it("summarises the file with its export time cut to the minute", () => {
    expect(fileSummary(info)).toBe("12 BOQ items, 3 payment applications · exported 2026-01-02 03:04 by Ann (version 0.5.0)");
  });
  it("proposes the file's code, or a second one when the project is here", () => {
    expect(proposedCode(info)).toBe("T-1");
    expect(proposedCode({ ...info, matchingProject: 7 })).toBe("T-1-2");
  });
  it("names the kept rows only when there are some", () => {
    expect(reportLine(report)).toBe("4 added, 2 updated, 9 unchanged.");
    expect(reportLine({ ...report, lockedSkipped: 3 })).toBe("4 added, 2 updated, 9 unchanged, 3 kept (certified or paid).");
  });
});
