// The run's set-up: one `corvane --serve` and one Chromium for each worker,
// started side by side before the first file and ended after the last. A
// start costs seconds on a busy machine; a file's fresh folder and browser
// context cost a fraction of that (harness.ts gives them).
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { TestProject } from "vitest/node";
import { endServer, launchBrowserServer, launchServer, type Slot } from "./launch";

export default async function setup(project: TestProject) {
  const workers = Math.max(1, project.config.maxWorkers);
  const ends: (() => Promise<void>)[] = [];
  const teardown = async () => {
    await Promise.all(ends.map((end) => end().catch(() => undefined)));
  };
  const start = async (): Promise<Slot> => {
    const folder = mkdtempSync(join(tmpdir(), "corvane-e2e-"));
    const server = launchServer(folder).then((s) => {
      ends.push(() => endServer(s.child, folder));
      return s;
    });
    const browser = launchBrowserServer().then((b) => {
      ends.push(() => b.close());
      return b;
    });
    const [s, b] = await Promise.all([server, browser]);
    return { url: s.url, folder, browser: b.wsEndpoint() };
  };
  try {
    project.provide("e2eSlots", await Promise.all(Array.from({ length: workers }, start)));
  } catch (e) {
    await teardown();
    throw e;
  }
  return teardown;
}
