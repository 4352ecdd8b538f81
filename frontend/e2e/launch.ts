// Starts and ends the `corvane --serve` the end-to-end tests drive, in a
// folder of its own, and names the Chromium they drive it with. The run's
// set-up (slots.ts) starts a server per worker; the harness starts its own
// when there is none, and the browsers.
import { spawn, type ChildProcess } from "node:child_process";
import { mkdirSync, rmSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const FRONTEND = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const BUILD = resolve(FRONTEND, "..", process.env.BUILD_DIR ?? "build");
const CORVANE = process.env.CORVANE_BIN ?? join(BUILD, "corvane");
// Chromium's headless shell rather than the whole browser run headless: the
// same engine, and the flows take about 40 % less CPU time in it.
export const CHROMIUM = process.env.CHROMIUM_BIN ?? "/usr/bin/chromium-headless-shell";
export const ARTIFACTS = process.env.E2E_ARTIFACTS ?? join(BUILD, "artifacts", "e2e");

export const CHROMIUM_ARGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

// A server kept for one worker's files: the address it printed and the
// folder it was started in.
export interface Slot {
  url: string;
  folder: string;
}

declare module "vitest" {
  export interface ProvidedContext {
    e2eSlots: Slot[];
  }
}

// What a server's folder holds besides the test's own files: the isolated
// folder (workspace and configuration), the home folder and the log folder.
export const ISOLATED = "isolated";
export const HOME = "home";
export const LOGS = "state";

// Starts `corvane --serve` in `folder` and waits for the address it prints.
export async function launchServer(folder: string): Promise<{ url: string; child: ChildProcess }> {
  const home = join(folder, HOME);
  mkdirSync(join(folder, ISOLATED), { recursive: true });
  mkdirSync(home, { recursive: true });
  const child: ChildProcess = spawn(CORVANE, ["--serve"], {
    env: {
      ...process.env,
      CORVANE_ISOLATED_DIR: join(folder, ISOLATED),
      HOME: home,
      XDG_CONFIG_HOME: join(home, ".config"),
      XDG_DATA_HOME: join(home, ".local", "share"),
      XDG_CACHE_HOME: join(home, ".cache"),
      // Outside the home folder, so emptying that never takes the open log away.
      XDG_STATE_HOME: join(folder, LOGS),
    },
    stdio: ["ignore", "pipe", "pipe"],
  });
  const url = await new Promise<string>((ok, fail) => {
    let out = "";
    const timer = setTimeout(() => fail(new Error(`corvane did not start:\n${out}`)), 20_000);
    const take = (chunk: Buffer) => {
      out += chunk.toString();
      const m = /Corvane is serving at (\S+)/.exec(out);
      if (m) {
        clearTimeout(timer);
        ok(m[1]);
      }
    };
    child.stdout!.on("data", take);
    child.stderr!.on("data", take);
    child.on("exit", (code) => fail(new Error(`corvane exited with ${code}:\n${out}`)));
  });
  return { url, child };
}

// Ends a server started by launchServer and removes its folder.
export async function endServer(child: ChildProcess, folder: string): Promise<void> {
  if (child.exitCode === null && child.signalCode === null) {
    const gone = new Promise((r) => child.once("exit", r));
    child.kill("SIGTERM");
    await Promise.race([gone, new Promise((r) => setTimeout(r, 5000))]);
    if (child.exitCode === null && child.signalCode === null) child.kill("SIGKILL");
  }
  rmSync(folder, { recursive: true, force: true });
}
