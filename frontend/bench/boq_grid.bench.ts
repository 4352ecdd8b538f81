// How the BOQ workspace copes with a large bill of quantities: a project of
// 20,000 items (BOQ_BENCH_ITEMS=100000: 100,000 items in 50 bills) is made
// through the commands, the window is opened, and the time to the first
// painted rows, the frame times while scrolling and jumping, a cell edit and
// its undo, search as you type, replace all with its undo, and the way back
// from another window with the heap the kept window holds are printed beside
// their aims. Nothing is asserted about speed.
import { afterAll, beforeAll, it } from "vitest";
import { callOk, createProject, seedWorkspace, startBrowser, startServer, type Browser, type Server } from "../e2e/harness";
import { boqRows } from "./bigBoq";
import { ADMIN, changed, keep, keptOrMade, keptPath } from "./keptWorkspace";
import { inPeriods, jumpFrames, p95, scrollFrames, stats } from "./frames";
import { Figures, openBenchProject, profiled as profileRun, traced as traceRun } from "./pageTools";
import type { Page } from "playwright-core";

const ITEMS = Number(process.env.BOQ_BENCH_ITEMS ?? 20_000);
const BILLS = ITEMS >= 100_000 ? 50 : 10;
const CHUNK = 2_000;
// The made workspace is kept here and copied in by the next run, which then
// skips the minutes of making it (BOQ_BENCH_FRESH=1 makes it again). Change
// the name when boqRows() changes.
const KEPT = keptPath(`boq-grid-${ITEMS}-v1`);

let server: Server;
let browser: Browser;
let projectId = 0;

const ok = <T>(name: string, args: unknown = {}) => callOk<T>(server, name, args);

// The figures beside their aims, printed together at the end.
const figures = new Figures();
const figure = (what: string, ms: number, aim: number | string) => figures.figure(what, ms, aim);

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

const PROFILE = process.env.BOQ_BENCH_PROFILE === "1";
const TRACE = process.env.BOQ_BENCH_TRACE === "1";
const profiled = <T>(p: Page, what: string, run: () => Promise<T>) => profileRun(PROFILE, p, what, run);
const traced = <T>(p: Page, what: string, run: () => Promise<T>) => traceRun(TRACE, p, what, run);

async function makeRows(): Promise<number> {
  await seedWorkspace(server, ADMIN);
  await ok("login", ADMIN);
  projectId = await createProject(server, "BENCH", "Large bill");
  const t0 = performance.now();
  for (let from = 0; from < ITEMS; from += CHUNK)
    await changed(server, projectId, (version) =>
      ok("append_boq_rows", { projectId, version, billId: null, rows: boqRows(from, Math.min(CHUNK, ITEMS - from), ITEMS, BILLS, true) }),
    );
  console.log(`made ${ITEMS} items in ${((performance.now() - t0) / 1000).toFixed(1)} s`);
  await ok("logout");
  await keep(server, server.workspacePath("Smoke.cvzdb"), KEPT);
  return projectId;
}

beforeAll(async () => {
  server = await startServer();
  projectId = await keptOrMade(server, KEPT, process.env.BOQ_BENCH_FRESH === "1", makeRows);
  browser = await startBrowser();
  // BOQ_BENCH_DIST=<folder>: the page's files come from a front end built
  // there (`vite build --outDir <folder>`) instead of the executable's own,
  // so two builds of the front end can be compared on one back end.
  await openBenchProject(browser.page, server, ADMIN, process.env.BOQ_BENCH_DIST);
});

afterAll(async () => {
  figures.print(`BoQ grid, ${ITEMS} items`);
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
  const heapBefore = await heapMb(p);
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
  figures.note(clockLine);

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
  figures.note(shareLine);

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
  figures.note(narrowLine);
  await clearSearch();
  // The same words typed without a pause: from the first key to the filtered rows.
  await search.click();
  const burst = await keyToCell(p, () => p.keyboard.type(words), ".boq-grid", `^${filtered}$`, "aria-rowcount");
  const burstLine = `search, ${words.length} characters typed without a pause, first key to filtered rows shown: ${burst.toFixed(1)} ms`;
  figures.note(burstLine);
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
  figures.note(replaceLine);

  // Another window and back: the BoQ stays mounted out of sight with its
  // rows, and comes back without being loaded again.
  const shown = await heapMb(p);
  await p.locator('.nav-item[data-key="bills"]').click();
  await p.locator('[data-testid="active-window"][data-key="bills"]').waitFor();
  const away = await heapMb(p);
  // Timed in the page: from the click to the frame after the rows are back.
  type Timed = { benchStart?: number };
  await p.evaluate(() => window.addEventListener("click", () => ((window as Timed).benchStart = performance.now()), { capture: true, once: true }));
  const returned = await profiled(p, "coming back to the window", async () => {
    await p.locator('.nav-item[data-key="boq"]').click();
    return p.evaluate(
      () =>
        new Promise<number>((done) => {
          const look = () =>
            document.querySelector('[data-testid="active-window"][data-key="boq"] .boq-row[data-item]')
              ? requestAnimationFrame(() => done(performance.now() - ((window as Timed).benchStart ?? NaN)))
              : requestAnimationFrame(look);
          look();
        }),
    );
  });
  figure("back from another window, click to rows on screen", returned, 100);
  figures.note(
    `JS heap after collection: ${heapBefore.toFixed(0)} MB before the window opened, ${shown.toFixed(0)} MB with it shown, ${away.toFixed(0)} MB kept out of sight`,
  );
});

// The page's JavaScript heap in use after a collection, in MB.
async function heapMb(p: Page): Promise<number> {
  const cdp = await p.context().newCDPSession(p);
  await cdp.send("HeapProfiler.collectGarbage");
  const { usedSize } = await cdp.send("Runtime.getHeapUsage");
  await cdp.detach();
  return usedSize / 1e6;
}
