import { describe, expect, it } from "vitest";
import { JobBoard } from "./jobs";

const report = (jobId: string, status: string, progress: number, extra: Record<string, unknown> = {}) => ({
  jobId,
  kind: "report-export",
  status,
  progress,
  message: status === "running" ? "Started" : null,
  error: null,
  ...extra,
});

describe("JobBoard", () => {
  it("keeps a job it hears of before the starting command answers", async () => {
    const board = new JobBoard();
    board.apply(report("J1", "running", 0));
    board.apply(report("J1", "done", 100));
    // The command's answer arrives only now.
    await expect(board.waitFor("J1")).resolves.toMatchObject({ status: "done", progress: 100 });
  });

  it("waiting before the end resolves with the final report", async () => {
    const board = new JobBoard();
    const waiting = board.waitFor("J2");
    board.apply(report("J2", "running", 40));
    board.apply(report("J2", "failed", 0, { error: "The job stopped unexpectedly." }));
    await expect(waiting).resolves.toMatchObject({ status: "failed", error: "The job stopped unexpectedly." });
  });

  it("nothing after the final report changes the job", () => {
    const board = new JobBoard();
    board.apply(report("J3", "cancelled", 0));
    board.apply(report("J3", "running", 50));
    expect(board.get("J3")?.status).toBe("cancelled");
  });

  it.each([[null], ["text"], [{ kind: "x" }], [{ jobId: 5, status: "running" }]])("ignores a malformed payload %j", (payload) => {
    const board = new JobBoard();
    board.apply(payload);
    expect(board.snapshot()).toEqual([]);
  });

  it("lists newest first, keeps the snapshot stable, and clears finished jobs", () => {
    let t = 0;
    const board = new JobBoard(() => ++t);
    let calls = 0;
    board.subscribe(() => calls++);
    board.apply(report("A", "running", 10));
    board.apply(report("B", "running", 20));
    board.apply(report("A", "done", 100));
    const snap = board.snapshot();
    expect(snap.map((j) => j.jobId)).toEqual(["A", "B"]);
    expect(board.snapshot()).toBe(snap);
    expect(calls).toBe(3);
    board.clearFinished();
    expect(board.snapshot().map((j) => j.jobId)).toEqual(["B"]);
  });

  it("bounds progress to 0–100", () => {
    const board = new JobBoard();
    board.apply(report("P", "running", 250));
    expect(board.get("P")?.progress).toBe(100);
  });
});
