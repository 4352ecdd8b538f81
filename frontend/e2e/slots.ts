// The run's set-up: one `corvane --serve` for each worker, started side by
// side before the first file and ended after the last. A start costs seconds
// on a busy machine; a file's fresh folder costs a fraction of that
// (harness.ts gives it, and the worker's own Chromium).
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { TestProject } from "vitest/node";
import { endServer, launchServer, type Slot } from "./launch";

export default async function setup(project: TestProject) {
  const workers = Math.max(1, project.config.maxWorkers);
  const ends: (() => Promise<void>)[] = [];
  const teardown = async () => {
    await Promise.all(ends.map((end) => end().catch(() => undefined)));
  };
  const start = async (): Promise<Slot> => {
    const folder = mkdtempSync(join(tmpdir(), "corvane-e2e-"));
    const s = await launchServer(folder);
    ends.push(() => endServer(s.child, folder));
    return { url: s.url, folder };
  };
  try {
    project.provide("e2eSlots", await Promise.all(Array.from({ length: workers }, start)));
  } catch (e) {
    await teardown();
    throw e;
  }
  return teardown;
}
