import { describe, expect, it } from "vitest";
import { exportCheckOutcome } from "./ExportCheck";
import type { JobProgress } from "../lib/jobs";

const end = (status: JobProgress["status"], error: string | null = null): JobProgress => ({
  jobId: "j",
  kind: "export-self-check",
  status,
  progress: status === "done" ? 100 : 0,
  message: null,
  error,
});

describe("exportCheckOutcome", () => {
  it.each([
    ["done", null, { kind: "valid" }],
    [
      "failed",
      "not a valid xlsx (zip) file: bad magic; cannot open workbook: no sheets",
      { kind: "problems", problems: ["not a valid xlsx (zip) file: bad magic", "cannot open workbook: no sheets"] },
    ],
    ["failed", null, { kind: "problems", problems: ["The export check failed."] }],
    ["cancelled", null, { kind: "cancelled" }],
  ] as const)("%s %s", (status, error, outcome) => {
    expect(exportCheckOutcome(end(status, error))).toEqual(outcome);
  });
});
