// What the grid benchmarks share beyond frame times: figures printed beside
// their aims, Chromium's profiler and trace around a part of a run, and a
// page served from another build of the front end.
import { existsSync, readFileSync } from "node:fs";
import { extname, join } from "node:path";
import type { Page } from "playwright-core";
import { signIn, type Server } from "../e2e/harness";

// The figures of a run, each beside its aim, printed as they come and again
// together at the end.
export class Figures {
  readonly lines: string[] = [];
  // `aim` is a number, or the words saying why this size has none.
  figure(what: string, ms: number, aim: number | string) {
    const verdict = typeof aim === "string" ? aim : `aim ≤ ${aim} ms, ${ms <= aim ? "met" : "missed"}`;
    this.note(`${what}: ${ms.toFixed(1)} ms (${verdict})`);
  }
  note(line: string) {
    this.lines.push(line);
    console.log(line);
  }
  print(title: string) {
    if (this.lines.length) console.log(`\n${title}:\n  ${this.lines.join("\n  ")}`);
  }
}

// With `on`, the page's busiest functions (self time) in a part of the run,
// from Chromium's sampling profiler.
export async function profiled<T>(on: boolean, p: Page, what: string, run: () => Promise<T>): Promise<T> {
  if (!on) return run();
  const cdp = await p.context().newCDPSession(p);
  await cdp.send("Profiler.enable");
  await cdp.send("Profiler.start");
  const out = await run();
  const { profile } = await cdp.send("Profiler.stop");
  const self = new Map<string, number>();
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  profile.samples?.forEach((id, k) => {
    const f = byId.get(id)!.callFrame;
    const name = `${f.functionName || "(anonymous)"} ${f.url.split("/").pop()}:${f.lineNumber + 1}`;
    self.set(name, (self.get(name) ?? 0) + (profile.timeDeltas?.[k] ?? 0) / 1000);
  });
  const top = [...self].sort((a, b) => b[1] - a[1]).slice(0, 25);
  console.log(`profile of ${what}:\n${top.map(([n, ms]) => `  ${ms.toFixed(1)} ms  ${n}`).join("\n")}`);
  await cdp.detach();
  return out;
}

// With `on`, where the browser's own time goes in a part of the run (style,
// layout, paint, raster...), from a Chromium trace: each thread's busiest
// events by total time (nested events are counted in their parents too).
export async function traced<T>(on: boolean, p: Page, what: string, run: () => Promise<T>): Promise<T> {
  if (!on) return run();
  const cdp = await p.context().newCDPSession(p);
  type Event = { name: string; ph: string; dur?: number; pid: number; tid: number; args?: { name?: string } };
  const events: Event[] = [];
  cdp.on("Tracing.dataCollected", (e) => events.push(...(e.value as unknown as Event[])));
  await cdp.send("Tracing.start", { categories: "devtools.timeline,disabled-by-default-devtools.timeline,blink,cc,viz,gpu", transferMode: "ReportEvents" });
  const out = await run();
  const complete = new Promise((done) => cdp.once("Tracing.tracingComplete", done));
  await cdp.send("Tracing.end");
  await complete;
  const threads = new Map(events.filter((e) => e.ph === "M" && e.name === "thread_name").map((e) => [`${e.pid}:${e.tid}`, e.args?.name ?? "?"]));
  const byThread = new Map<string, Map<string, number>>();
  for (const e of events) {
    if (e.ph !== "X" || !e.dur) continue;
    const t = threads.get(`${e.pid}:${e.tid}`) ?? "?";
    const m = byThread.get(t) ?? new Map<string, number>();
    m.set(e.name, (m.get(e.name) ?? 0) + e.dur / 1000);
    byThread.set(t, m);
  }
  const lines = [...byThread].flatMap(([t, m]) => {
    const top = [...m].sort((a, b) => b[1] - a[1]).slice(0, 12);
    return top[0][1] < 5 ? [] : [`  ${t}:`, ...top.map(([n, ms]) => `    ${ms.toFixed(1)} ms  ${n}`)];
  });
  console.log(`trace of ${what}:\n${lines.join("\n")}`);
  await cdp.detach();
  return out;
}

// Serves the page's files from a front end built in `dist` (`vite build
// --outDir <folder>`) instead of the executable's own, so two builds of the
// front end can be compared on one back end. Routing sends every request
// through this process: unroute before anything is timed.
export async function routeFrontEnd(p: Page, server: Server, dist: string) {
  const types: Record<string, string> = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".svg": "image/svg+xml", ".woff2": "font/woff2" };
  await p.route(
    (url) => url.origin === server.origin && !/^\/(invoke|shell|events)\b/.test(url.pathname),
    (route) => {
      const path = new URL(route.request().url()).pathname;
      const file = join(dist, path === "/" ? "index.html" : path);
      if (!existsSync(file)) return route.fulfill({ status: 404 });
      return route.fulfill({ body: readFileSync(file), contentType: types[extname(file)] ?? "application/octet-stream" });
    },
  );
}

// Signs the user in and opens the project BENCH, the page's files coming from
// `dist` when given (routed only until then: nothing routed is timed).
export async function openBenchProject(p: Page, server: Server, user: { username: string; password: string }, dist: string | undefined) {
  if (dist) await routeFrontEnd(p, server, dist);
  await p.goto(server.url);
  await signIn(p, user.username, user.password);
  await p.getByTestId("shell").waitFor();
  if (dist) await p.unrouteAll();
  await p.locator('.nav-item[data-key="projects"]').click();
  await p.locator('.eps-project[data-project="BENCH"]').dblclick();
  await p.getByTestId("open-projects").waitFor();
}
