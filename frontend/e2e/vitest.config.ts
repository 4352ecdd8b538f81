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
    // Each file starts its own server on a free port, with its own folders and
    // Chromium profile, so files can run side by side; E2E_WORKERS=1 runs them
    // one at a time.
    fileParallelism: true,
    maxWorkers: Number(process.env.E2E_WORKERS ?? 2),
    // A busy machine can take more than the default second to show an answer;
    // a poll that succeeds returns at once, so only a real failure waits.
    expect: { poll: { timeout: 10_000 } },
  },
});
