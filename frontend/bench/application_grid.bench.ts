// How the payment applications window copes with a large contract: 20,000
// items in 20 bills (IPA_BENCH_ITEMS changes the count) with 24 applications
// of up to 200 newly claimed items each (fewer when the bills are too small
// for every application to claim 200; a past certificate, twelve certified and
// paid, ten certified, then the draft), made through the commands. The
// window is opened and the time to the first painted application rows, the
// answers' arrival against their showing, the frame times while scrolling
// and jumping, and quantity edits from Enter to the new value and line J on
// screen are printed beside their aims. Nothing is asserted about speed.
import { afterAll, beforeAll, it } from "vitest";
import type { Page } from "playwright-core";
import { callOk, createProject, seedWorkspace, startBrowser, startServer, type Browser, type Server } from "../e2e/harness";
import { boqRows } from "./bigBoq";
import { inPeriods, jumpFrames, p95, scrollFrames, stats } from "./frames";
import { ADMIN, changed, keep, keptOrMade, keptPath } from "./keptWorkspace";
import { Figures, openBenchProject, profiled as profileRun, traced as traceRun } from "./pageTools";

const ITEMS = Number(process.env.IPA_BENCH_ITEMS ?? 20_000);
const BILLS = 20;
const CHUNK = 2_000;
const APPLICATIONS = 24;
const CLAIMED_EACH = 200;
// IPA_BENCH_FRESH=1 makes the kept workspace again; change the name when
// what is made changes.
const KEPT = keptPath(`application-grid-${ITEMS}-v1`);
const PROFILE = process.env.IPA_BENCH_PROFILE === "1";
const TRACE = process.env.IPA_BENCH_TRACE === "1";
const profiled = <T>(p: Page, what: string, run: () => Promise<T>) => profileRun(PROFILE, p, what, run);
const traced = <T>(p: Page, what: string, run: () => Promise<T>) => traceRun(TRACE, p, what, run);

let server: Server;
let browser: Browser;
let projectId = 0;
const figures = new Figures();

const ok = <T>(name: string, args: unknown = {}) => callOk<T>(server, name, args);
const change = <T>(name: string, args: Record<string, unknown>) => changed(server, projectId, (version) => ok<T>(name, { ...args, version }));

// The month of application `no`, from January 2024.
function month(no: number): string {
  const m = no - 1;
  return `${2024 + Math.floor(m / 12)}-${String((m % 12) + 1).padStart(2, "0")}`;
}

async function makeContract(): Promise<number> {
  await seedWorkspace(server, ADMIN);
  await ok("login", ADMIN);
  projectId = await createProject(server, "BENCH", "Large contract");
  const t0 = performance.now();
  for (let from = 0; from < ITEMS; from += CHUNK)
    await change("append_boq_rows", { projectId, billId: null, rows: boqRows(from, Math.min(CHUNK, ITEMS - from), ITEMS, BILLS) });
  await change("add_history_period", {
    projectId,
    cutoff: `${month(1)}-25`,
    status: "certified",
    certifiedAt: `${month(1)}-27`,
    ipcRef: "IPC 1",
    hist: { wd: "1000", vo: "0", claims: "0", mos: "0", gross: "1000", ret: "100", adv: "0", ded: "0", net: null, vat: null },
  });
  let items: number[] = [];
  for (let no = 2; no <= APPLICATIONS; no++) {
    const periodId = (await change<number>("start_next_period", { projectId, cutoff: `${month(no)}-25` }))!;
    if (items.length === 0) {
      const detail = await ok<{ items: { itemId: number; isSummary: boolean }[] }>("get_period", { periodId });
      items = detail.items.filter((i) => !i.isSummary).map((i) => i.itemId);
    }
    // Every item claimed so far stays claimed (a new draft starts from the
    // last certified quantities); up to 200 more each time, so that the last
    // application still has new items to claim.
    const each = Math.min(CLAIMED_EACH, Math.floor(items.length / (APPLICATIONS - 1)));
    const claimed = items.slice((no - 2) * each, (no - 1) * each);
    const edits = (which: string) => claimed.map((itemId, k) => ({ itemId, which, qty: String((k % 7) + 1), pct: null, thisPeriod: null }));
    await change("set_period_quantities", { periodId, edits: edits("sub") });
    if (no === APPLICATIONS) break;
    await change("transition_period", { periodId, action: "submit", on: `${month(no)}-26` });
    await change("set_period_quantities", { periodId, edits: edits("appr") });
    await change("transition_period", { periodId, action: "certify", on: `${month(no)}-27` });
    if (no <= 13) {
      const list = await ok<{ periods: { id: number; certified: string | null }[] }>("list_periods", { projectId });
      const due = list.periods.find((p) => p.id === periodId)?.certified ?? "0";
      await change("add_payment", { periodId, date: `${month(no)}-28`, amount: due, reference: `Payment ${no}` });
    }
  }
  console.log(`made ${ITEMS} items and ${APPLICATIONS} applications in ${((performance.now() - t0) / 1000).toFixed(1)} s`);
  await ok("logout");
  await keep(server, server.workspacePath("Smoke.cvzdb"), KEPT);
  return projectId;
}

beforeAll(async () => {
  server = await startServer();
  projectId = await keptOrMade(server, KEPT, process.env.IPA_BENCH_FRESH === "1", makeContract);
  browser = await startBrowser();
  // IPA_BENCH_DIST=<folder>: the page's files come from a front end built there.
  await openBenchProject(browser.page, server, ADMIN, process.env.IPA_BENCH_DIST);
});

afterAll(async () => {
  figures.print(`Application grid, ${ITEMS} items, ${APPLICATIONS} applications`);
  await browser?.close();
  await server?.stop();
});

// An answer's times in the page, from its resource timing: request to first
// byte (the back end's work), the bytes coming in, and from the last byte to
// the mark `read` (the answer parsed and made into records).
function answerTimes(p: Page, command: string, read: string) {
  return p.evaluate(
    ({ command, read }) => {
      const e = performance
        .getEntriesByType("resource")
        .filter((r) => r.name.endsWith(`/invoke/${command}`))
        .at(-1) as PerformanceResourceTiming | undefined;
      const readAt = performance.getEntriesByName(read).at(-1)?.startTime ?? NaN;
      return e
        ? {
            asked: e.requestStart,
            firstByte: e.responseStart - e.requestStart,
            bytesIn: e.responseEnd - e.responseStart,
            arrived: e.responseEnd,
            read: readAt - e.responseEnd,
            size: e.encodedBodySize,
          }
        : null;
    },
    { command, read },
  );
}

it(`opens, scrolls and edits an application of ${ITEMS} items`, async () => {
  const p = browser.page;
  await p.evaluate(() => performance.clearResourceTimings());
  const opened = performance.now();
  await profiled(p, "opening the window", () =>
    traced(p, "opening the window", async () => {
      await p.locator('.nav-item[data-key="payment_applications"]').click();
      await p.waitForFunction(() => performance.getEntriesByName("ipa:painted").length > 0, undefined, { timeout: 120_000 });
    }),
  );
  const wall = performance.now() - opened;
  figures.figure("window opened to first painted application rows", wall, 700);
  const list = await answerTimes(p, "list_periods", "ipa:listed");
  const detail = await answerTimes(p, "get_period", "ipa:loaded");
  const marks = await p.evaluate(() => {
    const at = (n: string) => performance.getEntriesByName(n).at(-1)?.startTime ?? NaN;
    return { loaded: at("ipa:loaded"), painted: at("ipa:painted"), rows: document.querySelectorAll(".boq-row").length };
  });
  if (list)
    figures.note(
      `list_periods: request to first byte ${list.firstByte.toFixed(0)} ms, bytes in ${list.bytesIn.toFixed(0)} ms (${list.size} bytes), arrived to read ${list.read.toFixed(1)} ms`,
    );
  if (detail) {
    figures.note(
      `get_period: request to first byte ${detail.firstByte.toFixed(0)} ms, bytes in ${detail.bytesIn.toFixed(0)} ms (${detail.size} bytes); ` +
        `arrived to read ${detail.read.toFixed(1)} ms, read to first painted rows ${(marks.painted - marks.loaded).toFixed(1)} ms`,
    );
    figures.note(
      `get_period's answer arrived to first painted rows (the page's share): ${(marks.painted - detail.arrived).toFixed(1)} ms; rows in the document: ${marks.rows}`,
    );
    if (list) figures.note(`list_periods asked to get_period asked: ${(detail.asked - list.asked).toFixed(0)} ms`);
  }

  const scroller = ".ipa-grid .boq-scroll";
  const smooth = await profiled(p, "scrolling", () => traced(p, "scrolling", () => scrollFrames(p, scroller, 240, 120)));
  const frames = inPeriods(smooth.byFrame);
  console.log(`scrolling by 120 px a frame, by the clock in each frame: ${stats(smooth.byClock)}`);
  console.log(
    `scrolling by 120 px a frame, by the frames' own times: ${stats(smooth.byFrame)}; frames longer than one period (${frames.period.toFixed(1)} ms): ${frames.long}`,
  );
  figures.figure("scrolling 120 px a frame, p95 frame (frames' own times, whole periods)", frames.p95, 16.7);
  figures.note(`scrolling 120 px a frame, p95 by the clock in each frame: ${p95(smooth.byClock).toFixed(1)} ms`);
  const jumps = await traced(p, "jumping", () => jumpFrames(p, scroller, 60));
  console.log(`jumping to random places: ${stats(jumps)}`);
  figures.figure("jumping to random places, p95 frame", p95(jumps), 33);

  // Quantity edits on the first claimable row: from Enter to the new value
  // and line J painted, and the page's share from the patch's arrival. The
  // rows drawn before the scroll back are still there for a frame or two, so
  // the row is taken once the top of the grid is drawn (the first by its
  // place, the grid keeping rows in the slots it drew them in), and held by
  // its id.
  await p.locator(scroller).evaluate((el) => (el.scrollTop = 0));
  const firstItem = await p.waitForFunction(
    (sel) => {
      const box = document.querySelector(sel)?.getBoundingClientRect();
      const place = (e: Element) => Number(e.getAttribute("aria-rowindex"));
      const first = [...document.querySelectorAll(`${sel} .boq-row[data-item]:not(.is-summary)`)].sort((a, b) => place(a) - place(b))[0];
      if (!box || !first) return null;
      const at = first.getBoundingClientRect();
      return at.top >= box.top && at.bottom <= box.bottom ? first.getAttribute("data-item") : null;
    },
    scroller,
    { timeout: 10_000 },
  );
  const item = await firstItem.jsonValue();
  const row = p.locator(`.ipa-grid .boq-row[data-item="${item}"]`);
  const cell = row.locator('[data-col="udf:sub"]');
  const edits: number[] = [];
  const shares: number[] = [];
  const backEnd: number[] = [];
  await p.evaluate(() => performance.clearResourceTimings());
  await profiled(p, "ten quantity edits", () =>
    traced(p, "ten quantity edits", async () => {
      for (let n = 0; n < 10; n++) {
        const before = await p.locator('[data-testid="certificate-lines"] tr[data-line="J"] td').nth(2).textContent();
        await cell.dblclick();
        await p.keyboard.press("Control+A");
        await p.keyboard.type(String(n + 2.5));
        // Timed in the page from the Enter key going down to the frame that
        // shows both the row's new value and a new line J. A row or line
        // that is not drawn fails the run at once; one that never changes
        // fails it after ten seconds.
        await p.evaluate(
          ([id, j]) => {
            const w = window as unknown as { benchEdit?: Promise<[number, number, number]> };
            w.benchEdit = new Promise<[number, number, number]>((done, fail) => {
              const value = () => document.querySelector(`.ipa-grid [data-item="${id}"] [data-col="udf:subValue"]`)?.textContent;
              const due = () => document.querySelectorAll('[data-testid="certificate-lines"] tr[data-line="J"] td')[2]?.textContent;
              const shown = value();
              if (shown == null || due() == null) return fail(new Error(`item ${id} or line J is not on screen`));
              let start = 0;
              let limit = 0;
              const down = () => {
                start = performance.now();
                window.removeEventListener("keydown", down, true);
                limit = window.setTimeout(() => fail(new Error(`item ${id} or line J did not change within 10 s`)), 10_000);
                requestAnimationFrame(wait);
              };
              window.addEventListener("keydown", down, true);
              const wait = () => {
                if (value() == null) return fail(new Error(`item ${id} is no longer on screen`));
                if (value() === shown || due() === j) return requestAnimationFrame(wait);
                window.clearTimeout(limit);
                const end = performance.now();
                const answered = performance
                  .getEntriesByType("resource")
                  .filter((r) => r.name.endsWith("/invoke/set_period_quantities"))
                  .at(-1) as PerformanceResourceTiming | undefined;
                done([end - start, end - (answered?.responseEnd ?? NaN), answered ? answered.responseStart - answered.requestStart : NaN]);
              };
            });
          },
          [item, before] as const,
        );
        await p.keyboard.press("Enter");
        const [took, share, asked] = await p.evaluate(() => (window as unknown as { benchEdit: Promise<[number, number, number]> }).benchEdit);
        edits.push(took);
        shares.push(share);
        backEnd.push(asked);
      }
    }),
  );
  console.log(`quantity edit, Enter to new value and line J painted: ${stats(edits)}`);
  figures.figure("quantity edit, Enter to new value and line J on screen, p95", p95(edits), 50);
  figures.note(
    `quantity edit, p95 of its parts: request to the patch's first byte ${p95(backEnd).toFixed(1)} ms, the page's share from the patch's arrival ${p95(shares).toFixed(1)} ms`,
  );
});
