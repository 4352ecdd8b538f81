// How the BOQ workspace copes with a large bill of quantities: a project of
// 20,000 items (BOQ_BENCH_ITEMS=100000: 100,000 items in 50 bills) is made
// through the commands, the window is opened, and the time to the first
// painted rows, the frame times while scrolling and jumping, a cell edit and
// its undo, search as you type, and replace all with its undo are printed
// beside their aims. Nothing is asserted about speed.
import { copyFileSync, existsSync, mkdirSync, readFileSync, rmSync } from "node:fs";
import { dirname, extname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { afterAll, beforeAll, it } from "vitest";
import { callOk, createProject, seedWorkspace, signIn, startBrowser, startServer, type Browser, type Server } from "../e2e/harness";
import { boqRows } from "./bigBoq";
import { inPeriods, jumpFrames, p95, scrollFrames, stats } from "./frames";

const ITEMS = Number(process.env.BOQ_BENCH_ITEMS ?? 20_000);
const BILLS = ITEMS >= 100_000 ? 50 : 10;
const CHUNK = 2_000;
// The made workspace is kept here and copied in by the next run, which then
// skips the minutes of making it (BOQ_BENCH_FRESH=1 makes it again). Change
// the name when boqRows() changes.
const KEPT = resolve(dirname(fileURLToPath(import.meta.url)), "..", "..", process.env.BUILD_DIR ?? "build", "bench-data", `boq-grid-${ITEMS}-v1.cvzdb`);
const ADMIN = { name: "Ada Admin", username: "admin", password: "correct horse 1" };

let server: Server;
let browser: Browser;
let projectId = 0;

const ok = <T>(name: string, args: unknown = {}) => callOk<T>(server, name, args);

// One line of the summary: the figure beside its aim.
const summary: string[] = [];
// `aim` is a number, or the words saying why this size has none.
function figure(what: string, ms: number, aim: number | string) {
  const verdict = typeof aim === "string" ? aim : `aim ≤ ${aim} ms, ${ms <= aim ? "met" : "missed"}`;
  const line = `${what}: ${ms.toFixed(1)} ms (${verdict})`;
  summary.push(line);
  console.log(line);
}

// Presses a key and answers the time, taken in the page, from the key going
// down to the next frame after the element at `selector` reads `pattern` (its
// text, or its attribute `attr`).
async function keyToCell(p: Browser["page"], key: string | (() => Promise<void>), selector: string, pattern: string, attr?: string): Promise<number> {
  await p.evaluate(
    ({ selector, pattern, attr }) => {
      const re = new RegExp(pattern);
      const w = window as unknown as { benchDone?: Promise<number> };
      w.benchDone = new Promise<number>((done) => {
        let start = 0;
        const down = () => {
          start = performance.now();
          window.removeEventListener("keydown", down, true);
        };
        window.addEventListener("keydown", down, true);
        const seen = () => {
          const el = document.querySelector(selector);
          if (!start || !re.test((attr ? el?.getAttribute(attr) : el?.textContent) ?? "")) return;
          watch.disconnect();
          requestAnimationFrame(() => {
            (window as unknown as { benchEnd?: number }).benchEnd = performance.now();
            done(performance.now() - start);
          });
        };
        const watch = new MutationObserver(seen);
        watch.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
      });
    },
    { selector, pattern, attr },
  );
  if (typeof key === "string") await p.keyboard.press(key);
  else await key();
  return p.evaluate(() => (window as unknown as { benchDone: Promise<number> }).benchDone);
}

// BOQ_BENCH_PROFILE=1: the page's busiest functions (self time) in a part
// of the run, from Chromium's sampling profiler.
const PROFILE = process.env.BOQ_BENCH_PROFILE === "1";
async function profiled<T>(p: Browser["page"], what: string, run: () => Promise<T>): Promise<T> {
  if (!PROFILE) return run();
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

// BOQ_BENCH_TRACE=1: where the browser's own time goes in a part of the run
// (style, layout, paint, raster...), from a Chromium trace: each thread's
// busiest events by total time (nested events are counted in their parents too).
const TRACE = process.env.BOQ_BENCH_TRACE === "1";
async function traced<T>(p: Browser["page"], what: string, run: () => Promise<T>): Promise<T> {
  if (!TRACE) return run();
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

// The kept workspace of an earlier run, opened; false when there is none or
// it does not open (an older schema), so the rows are made again.
async function openKept(): Promise<boolean> {
  if (process.env.BOQ_BENCH_FRESH === "1" || !existsSync(KEPT)) return false;
  const path = server.workspacePath("Bench.cvzdb");
  copyFileSync(KEPT, path);
  if (!("ok" in (await server.call("open_workspace", { path })))) return false;
  await ok("login", { username: ADMIN.username, password: ADMIN.password });
  const tree = await ok<{ projects: { id: number; code: string }[] }>("get_eps_tree");
  projectId = tree.projects.find((p) => p.code === "BENCH")?.id ?? 0;
  console.log(`reusing the workspace kept in ${KEPT}`);
  return projectId !== 0;
}

// Closing the workspace folds its log into the file, which is then kept for
// the next run.
async function keep(path: string) {
  await ok("close_workspace");
  mkdirSync(dirname(KEPT), { recursive: true });
  rmSync(KEPT, { force: true });
  copyFileSync(path, KEPT);
  if (!("ok" in (await server.call("open_workspace", { path })))) throw new Error("the made workspace did not open again");
}

async function makeRows() {
  await seedWorkspace(server, ADMIN);
  await ok("login", ADMIN);
  projectId = await createProject(server, "BENCH", "Large bill");
  const t0 = performance.now();
  // The server may close a kept-alive connection just as the next call goes
  // out; a call lost that way is sent again unless the project moved on.
  const versionNow = async (): Promise<number> => {
    for (let tries = 0; ; tries++) {
      try {
        return await ok<number>("project_version_of", { projectId });
      } catch (e) {
        if (tries >= 3) throw e;
      }
    }
  };
  for (let from = 0; from < ITEMS; from += CHUNK) {
    for (let tries = 0; ; tries++) {
      const version = await versionNow();
      try {
        await ok("append_boq_rows", { projectId, version, billId: null, rows: boqRows(from, Math.min(CHUNK, ITEMS - from), ITEMS, BILLS, true) });
        break;
      } catch (e) {
        // The project moved on: the rows went in and only the answer was lost.
        if ((await versionNow()) !== version) break;
        if (tries >= 3) throw e;
      }
    }
  }
  console.log(`made ${ITEMS} items in ${((performance.now() - t0) / 1000).toFixed(1)} s`);
  await ok("logout");
  await keep(server.workspacePath("Smoke.cvzdb"));
}

beforeAll(async () => {
  server = await startServer();
  if (await openKept()) await ok("logout");
  else await makeRows();
  browser = await startBrowser();
  const p = browser.page;
  // BOQ_BENCH_DIST=<folder>: the page's files come from a front end built
  // there (`vite build --outDir <folder>`) instead of the executable's own,
  // so two builds of the front end can be compared on one back end.
  const dist = process.env.BOQ_BENCH_DIST;
  if (dist) {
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
  await p.goto(server.url);
  await signIn(p, ADMIN.username, ADMIN.password);
  await p.getByTestId("shell").waitFor();
  // Routing sends every request through this process: none may be left routed
  // while anything is timed.
  if (dist) await p.unrouteAll();
  await p.locator('.nav-item[data-key="projects"]').click();
  await p.locator('.eps-project[data-project="BENCH"]').dblclick();
  await p.getByTestId("open-projects").waitFor();
});

afterAll(async () => {
  if (summary.length) console.log(`\nBoQ grid, ${ITEMS} items:\n  ${summary.join("\n  ")}`);
  await browser?.close();
  await server?.stop();
});

it(`opens and scrolls a BoQ of ${ITEMS} items`, async () => {
  const p = browser.page;
  const asked = performance.now();
  const answer = await server.call("load_boq", { projectId });
  console.log(`load_boq alone: ${(performance.now() - asked).toFixed(0)} ms, ${JSON.stringify(answer).length} bytes`);
  const inPage = await p.evaluate(async (id) => {
    const token = new URLSearchParams(window.location.search).get("token") ?? "";
    const t = performance.now();
    const res = await fetch("/invoke/load_boq", {
      method: "POST",
      headers: { "Content-Type": "application/json", "X-Corvane-Token": token, "X-Corvane-Answer": "rows" },
      body: JSON.stringify({ projectId: id }),
    });
    // Read as the page reads answers: bytes, decoded once (the records are
    // then made from the rows, which this leaves out).
    const head = performance.now();
    const bytes = await res.arrayBuffer();
    const body = performance.now();
    const text = new TextDecoder().decode(bytes);
    const got = performance.now();
    JSON.parse(text);
    return { fetch: got - t, head: head - t, body: body - head, decode: got - body, parse: performance.now() - got, bytes: bytes.byteLength };
  }, projectId);
  console.log(
    `load_boq fetched by the page alone: ${inPage.fetch.toFixed(0)} ms (headers ${inPage.head.toFixed(0)} ms, body ${inPage.body.toFixed(0)} ms, ` +
      `decoded in ${inPage.decode.toFixed(0)} ms), parsed in ${inPage.parse.toFixed(0)} ms; ${inPage.bytes} bytes as rows`,
  );
  const opened = performance.now();
  await profiled(p, "opening the window", async () => {
    await p.locator('.nav-item[data-key="boq"]').click();
    await p.waitForFunction(() => performance.getEntriesByName("boq:painted").length > 0, undefined, { timeout: 120_000 });
  });
  const wall = performance.now() - opened;
  const marks = await p.evaluate(() => {
    const at = (n: string) => performance.getEntriesByName(n).at(-1)?.startTime ?? NaN;
    return { asked: at("boq:load"), loaded: at("boq:loaded"), painted: at("boq:painted"), rows: document.querySelectorAll(".boq-row").length };
  });
  console.log(`window open to painted rows: ${wall.toFixed(0)} ms (wall, includes load_boq)`);
  figure("first painted rows, window opened to rows on screen", wall, 1500);
  console.log(`load_boq in the page: ${(marks.loaded - marks.asked).toFixed(0)} ms`);
  console.log(`load_boq answer to first painted rows: ${(marks.painted - marks.loaded).toFixed(1)} ms; rows in the document: ${marks.rows}`);

  // Smooth scrolling: 240 frames, 120 px each, then jumps across the whole list.
  const smooth = await profiled(p, "scrolling", () => traced(p, "scrolling", () => scrollFrames(p, ".boq-scroll", 240, 120)));
  const frames = inPeriods(smooth.byFrame);
  console.log(`scrolling by 120 px a frame, by the clock in each frame: ${stats(smooth.byClock)}`);
  console.log(
    `scrolling by 120 px a frame, by the frames' own times: ${stats(smooth.byFrame)}; frames longer than one period (${frames.period.toFixed(1)} ms): ${frames.long}`,
  );
  figure("scrolling 120 px a frame, p95 frame (frames' own times, whole periods)", frames.p95, 16.7);
  const clockLine = `scrolling 120 px a frame, p95 by the clock in each frame: ${p95(smooth.byClock).toFixed(1)} ms`;
  summary.push(clockLine);
  console.log(clockLine);

  const jumps = await traced(p, "jumping", () => jumpFrames(p, ".boq-scroll", 60));
  console.log(`jumping to random places: ${stats(jumps)}`);
  figure("jumping to random places, p95 frame", p95(jumps), 33);

  // Keyboard: PageDown through the grid.
  await p.evaluate(() => {
    document.querySelector<HTMLElement>(".boq-scroll")!.scrollTop = 0;
  });
  await p.locator(".boq-row[data-item]").first().click();
  const keys = performance.now();
  for (let i = 0; i < 50; i++) await p.keyboard.press("PageDown");
  await p.evaluate(() => new Promise((r) => requestAnimationFrame(r)));
  console.log(`50 × PageDown: ${(performance.now() - keys).toFixed(0)} ms`);

  // One cell edit: from Enter in the editor to the new value on screen
  // (edit_boq_cells, patch merged into 20,000 items, rows rebuilt).
  // The row PageDown reached, or the next one when that is a summary.
  if ((await p.locator(".boq-row.is-active").getAttribute("class"))?.includes("is-summary")) await p.keyboard.press("ArrowDown");
  const id = await p.locator(".boq-row.is-active").getAttribute("data-item");
  await p.keyboard.press("Home");
  for (let i = 0; i < 3; i++) await p.keyboard.press("ArrowRight");
  await p.keyboard.press("Enter");
  await p.locator(".boq-editor").waitFor();
  await p.keyboard.press("Control+A");
  await p.keyboard.type("4321");
  const cell = `[data-item="${id}"] [data-col="qty"]`;
  // The page's own share: from the patch's arrival to the frame that shows it.
  const pageShare = () =>
    p.evaluate(() => (window as unknown as { benchEnd: number }).benchEnd - (performance.getEntriesByName("boq:patch").at(-1)?.startTime ?? NaN));
  const [[editMs, editPage], [undoMs, undoPage]] = await profiled(p, "a cell edit and its undo", async () => [
    [await keyToCell(p, "Enter", cell, "^4,321"), await pageShare()],
    [await keyToCell(p, "Control+z", cell, "^(?!4,321)"), await pageShare()],
  ]);
  figure("one cell edit, Enter to new value shown", editMs, ITEMS >= 100_000 ? 80 : 50);
  figure("undo, key to old value shown", undoMs, 50);
  const shareLine = `the page's share, patch answer to new value shown: edit ${editPage.toFixed(1)} ms, undo ${undoPage.toFixed(1)} ms`;
  summary.push(shareLine);
  console.log(shareLine);

  // Search as you type: 13 characters at a quick typist's pace; the time
  // from the last key to the filtered rows on screen.
  const scroller = p.locator(".boq-scroll");
  const scrolledTo = await scroller.evaluate((el) => el.scrollTop);
  const search = p.getByRole("textbox", { name: "Search" });
  await search.click();
  // Every item's description holds "material grade <n % 7>": the first 12
  // characters keep every row, the 13th leaves a seventh of the items.
  const words = "erial grade 3";
  await p.keyboard.type(words.slice(0, -1), { delay: 60 });
  await p.waitForTimeout(500);
  const all = ITEMS + BILLS;
  const found = await profiled(p, "the last key of a search", () => keyToCell(p, words.slice(-1), ".boq-grid", `^(?!${all}$)\\d+$`, "aria-rowcount"));
  figure(`search, ${words.length} characters typed, last key to filtered rows shown`, found, 100);
  const filtered = await p.locator(".boq-grid").getAttribute("aria-rowcount");
  const clearSearch = async () => {
    const cleared = performance.now();
    await search.fill("");
    await p.waitForFunction((n) => Number(document.querySelector(".boq-grid")?.getAttribute("aria-rowcount")) === n, ITEMS + BILLS, {
      timeout: 120_000,
      polling: "raf",
    });
    return performance.now() - cleared;
  };
  const back = await clearSearch();
  console.log(`search cleared, all rows back: ${back.toFixed(0)} ms; scroll ${scrolledTo} px before, ${await scroller.evaluate((el) => el.scrollTop)} px after`);
  // Typing on in a search that already leaves part of the rows: "item 1"
  // keeps about a ninth of 100,000 items (over half of 20,000), the next key
  // narrows them further.
  await search.click();
  await p.keyboard.type("item 1", { delay: 60 });
  await p.waitForFunction((n) => Number(document.querySelector(".boq-grid")?.getAttribute("aria-rowcount")) < n, all, { timeout: 120_000, polling: "raf" });
  await p.waitForTimeout(500);
  const few = await p.locator(".boq-grid").getAttribute("aria-rowcount");
  const narrowed = await keyToCell(p, "2", ".boq-grid", `^(?!${few}$)\\d+$`, "aria-rowcount");
  const narrowLine = `search, one more key on a search that leaves ${few} rows, key to filtered rows shown: ${narrowed.toFixed(1)} ms`;
  summary.push(narrowLine);
  console.log(narrowLine);
  await clearSearch();
  // The same words typed without a pause: from the first key to the filtered rows.
  await search.click();
  const burst = await keyToCell(p, () => p.keyboard.type(words), ".boq-grid", `^${filtered}$`, "aria-rowcount");
  const burstLine = `search, ${words.length} characters typed without a pause, first key to filtered rows shown: ${burst.toFixed(1)} ms`;
  summary.push(burstLine);
  console.log(burstLine);
  await clearSearch();

  // Replace all in the descriptions, then its undo. The page's share runs
  // from the answer's last byte (the fetch's resource timing) to the frame
  // that shows the change; its first part reads the answer (text, JSON).
  const answerToShown = (command: string) =>
    p.evaluate((command) => {
      const answered = performance
        .getEntriesByType("resource")
        .filter((e) => e.name.endsWith(`/invoke/${command}`))
        .at(-1) as PerformanceResourceTiming | undefined;
      const read = performance.getEntriesByName("boq:answer").at(-1)?.startTime ?? NaN;
      const end = (window as unknown as { benchEnd: number }).benchEnd;
      const from = answered?.responseEnd ?? NaN;
      // Before the page's share: the request to its answer's first byte (the
      // back end's work) and the answer's bytes coming in.
      const asked = answered ? answered.responseStart - answered.requestStart : NaN;
      const came = answered ? answered.responseEnd - answered.responseStart : NaN;
      return `${(end - from).toFixed(1)} ms (read ${(read - from).toFixed(1)} ms; before it, request to first byte ${asked.toFixed(0)} ms, bytes in ${came.toFixed(0)} ms)`;
    }, command);
  const shownWhen = (has: boolean) =>
    p.waitForFunction(
      (has) => {
        const seen = [...document.querySelectorAll(".boq-row [data-col='description']")].some((c) => c.textContent?.includes("provide"));
        if (seen === has) (window as unknown as { benchEnd: number }).benchEnd = performance.now();
        return seen === has;
      },
      has,
      { timeout: 120_000, polling: "raf" },
    );
  await p.locator(".boq-row[data-item]").first().click();
  await p.keyboard.press("Control+h");
  const dialog = p.getByTestId("find-replace-dialog");
  await dialog.getByLabel("Find", { exact: true }).fill("supply");
  await dialog.getByLabel("Replace with").fill("provide");
  await p.evaluate(() => performance.clearResourceTimings());
  let note: string | null = null;
  const [[replaceMs, replacePage], [unreplaceMs, unreplacePage]] = await profiled(p, "replace all and its undo", async () => {
    const replaced = performance.now();
    await dialog.getByRole("button", { name: "Replace all" }).click();
    await shownWhen(true);
    const r: [number, string] = [performance.now() - replaced, await answerToShown("find_replace_boq")];
    note = await p.getByTestId("window-info").textContent();
    await p.locator(".boq-row[data-item]").first().click();
    const unreplaced = performance.now();
    await p.keyboard.press("Control+z");
    await shownWhen(false);
    const u: [number, string] = [performance.now() - unreplaced, await answerToShown("undo_boq")];
    return [r, u];
  });
  // The aim of a second is set on the 20,000-item bill's 19,000 cells.
  const replaceAim = ITEMS > 20_000 ? "no aim at this size; a second is the aim for 19,000 cells" : 1000;
  figure(`replace all (${note})`, replaceMs, replaceAim);
  figure("undo of replace all", unreplaceMs, replaceAim);
  const replaceLine = `the page's share, answer to change shown: replace all ${replacePage}, its undo ${unreplacePage} (aim ≤ 300 ms)`;
  summary.push(replaceLine);
  console.log(replaceLine);
});
