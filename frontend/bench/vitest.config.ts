import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";

// Front-end speed measurements: run on demand with `npm run bench:grid`, never
// with the tests.
export default defineConfig({
  root: fileURLToPath(new URL("..", import.meta.url)),
  test: {
    include: ["bench/**/*.bench.ts"],
    environment: "node",
    testTimeout: 600_000,
    hookTimeout: 600_000,
    fileParallelism: false,
  },
});
