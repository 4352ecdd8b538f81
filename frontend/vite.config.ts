import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";

// One script bundle and one stylesheet, embedded in the executable.
export default defineConfig({
  plugins: [react()],
  base: "/",
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    rollupOptions: { output: { manualChunks: undefined } },
  },
  test: {
    environment: "node",
    include: ["src/**/*.test.ts", "src/**/*.test.tsx"],
    // The unit tests keep no module state between files (the two that stub a
    // global or the clock put it back), so a worker runs file after file
    // without a fresh start each: on two cores the suite takes seconds, not
    // most of a minute.
    isolate: false,
    pool: "threads",
  },
});
