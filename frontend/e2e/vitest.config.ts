import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";

// End-to-end tests: the real back end over loopback, driven in Chromium.
export default defineConfig({
  root: fileURLToPath(new URL("..", import.meta.url)),
  test: {
    include: ["e2e/**/*.e2e.ts"],
    environment: "node",
    testTimeout: 120_000,
    hookTimeout: 60_000,
    // Each worker has a server (e2e/slots.ts) and a browser (e2e/harness.ts)
    // of its own for the whole run, so files run side by side; each file gets
    // that server with an empty folder and a browser context of its own.
    // E2E_WORKERS=1 runs them one at a time.
    globalSetup: ["e2e/slots.ts"],
    setupFiles: ["e2e/failures.ts"],
    fileParallelism: true,
    maxWorkers: Number(process.env.E2E_WORKERS ?? 2),
    // The files share no module state, so a worker runs one after another
    // without starting afresh for each.
    isolate: false,
    // A busy machine can take more than the default second to show an answer;
    // a poll that succeeds returns at once, so only a real failure waits.
    expect: { poll: { timeout: 10_000 } },
  },
});
