// How the payment applications window copes with a large application: a
// project of 20,000 items with one draft application holding a quantity on
// every item is made through the commands, the window is opened, and the time
// from the get_period answer to the first painted rows and the frame times
// while scrolling are printed. Nothing is asserted about speed.
import { afterAll, beforeAll, it } from "vitest";
import { callOk, createProject, seedWorkspace, signIn, startBrowser, startServer, type Browser, type Server } from "../e2e/harness";
import { boqRows } from "./bigBoq";
import { inPeriods, jumpFrames, scrollFrames, stats } from "./frames";

const ITEMS = Number(process.env.IPA_BENCH_ITEMS ?? 20_000);
const BILLS = 10;
const CHUNK = 2_000;

let server: Server;
let browser: Browser;
let projectId = 0;

const ok = <T>(name: string, args: unknown = {}) => callOk<T>(server, name, args);

beforeAll(async () => {
  server = await startServer();
  const admin = await seedWorkspace(server);
  await ok("login", admin);
  projectId = await createProject(server, "BENCH", "Large application");
  const t0 = performance.now();
  for (let from = 0; from < ITEMS; from += CHUNK) {
    const version = await ok<number>("project_version_of", { projectId });
    await ok("append_boq_rows", { projectId, version, billId: null, rows: boqRows(from, Math.min(CHUNK, ITEMS - from), ITEMS, BILLS) });
  }
  let version = await ok<number>("project_version_of", { projectId });
  const periodId = await ok<number>("start_next_period", { projectId, version, cutoff: null });
  const detail = await ok<{ items: { itemId: number; isSummary: boolean }[] }>("get_period", { periodId });
  const items = detail.items.filter((i) => !i.isSummary);
  for (let from = 0; from < items.length; from += CHUNK) {
    version = await ok<number>("project_version_of", { projectId });
    const edits = items
      .slice(from, from + CHUNK)
      .map((i, k) => ({ itemId: i.itemId, which: "sub", qty: String(((from + k) % 40) + 0.25), pct: null, thisPeriod: null }));
    await ok("set_period_quantities", { periodId, version, edits });
  }
  console.log(`made ${ITEMS} items and their application in ${((performance.now() - t0) / 1000).toFixed(1)} s`);
  await ok("logout");
  browser = await startBrowser();
  const p = browser.page;
  await p.goto(server.url);
  await signIn(p, admin.username, admin.password);
  await p.getByTestId("shell").waitFor();
  await p.locator('.nav-item[data-key="projects"]').click();
  await p.locator('.eps-project[data-project="BENCH"]').dblclick();
  await p.getByTestId("open-projects").waitFor();
});

afterAll(async () => {
  await browser?.close();
  await server?.stop();
});

it(`opens and scrolls an application of ${ITEMS} items`, async () => {
  const p = browser.page;
  const opened = performance.now();
  await p.locator('.nav-item[data-key="payment_applications"]').click();
  await p.waitForFunction(() => performance.getEntriesByName("ipa:painted").length > 0, undefined, { timeout: 120_000 });
  const wall = performance.now() - opened;
  const marks = await p.evaluate(() => {
    const at = (n: string) => performance.getEntriesByName(n).at(-1)?.startTime ?? NaN;
    return { asked: at("ipa:load"), loaded: at("ipa:loaded"), painted: at("ipa:painted"), rows: document.querySelectorAll(".boq-row").length };
  });
  console.log(`window open to painted rows: ${wall.toFixed(0)} ms (wall, includes list_periods and get_period)`);
  console.log(`get_period in the page: ${(marks.loaded - marks.asked).toFixed(0)} ms`);
  console.log(`get_period answer to first painted rows: ${(marks.painted - marks.loaded).toFixed(1)} ms; rows in the document: ${marks.rows}`);

  const smooth = await scrollFrames(p, ".ipa-grid .boq-scroll", 240, 120);
  const frames = inPeriods(smooth.byFrame);
  console.log(`scrolling by 120 px a frame, by the clock in each frame: ${stats(smooth.byClock)}`);
  console.log(
    `scrolling by 120 px a frame, by the frames' own times: ${stats(smooth.byFrame)}; frames longer than one period (${frames.period.toFixed(1)} ms): ${frames.long}`,
  );

  const jumps = await jumpFrames(p, ".ipa-grid .boq-scroll", 60);
  console.log(`jumping to random places: ${stats(jumps)}`);

  // Quantity edits: from Enter to the new value and line J on screen.
  await p.locator(".ipa-grid .boq-scroll").evaluate((el) => (el.scrollTop = 0));
  const cell = p.locator('.ipa-grid .boq-row[data-item]:not(.is-summary) [data-col="udf:sub"]').first();
  const item = await p.locator(".ipa-grid .boq-row[data-item]:not(.is-summary)").first().getAttribute("data-item");
  const edits: number[] = [];
  for (let n = 0; n < 10; n++) {
    const before = await p.locator('[data-testid="certificate-lines"] tr[data-line="J"] td').nth(2).textContent();
    await cell.dblclick();
    await p.keyboard.press("Control+A");
    await p.keyboard.type(String(n + 2.5));
    const took = await p.evaluate(
      ([id, j]) =>
        new Promise<number>((done) => {
          const value = () => document.querySelector(`.ipa-grid [data-item="${id}"] [data-col="udf:subValue"]`)?.textContent;
          const due = () => document.querySelectorAll('[data-testid="certificate-lines"] tr[data-line="J"] td')[2]?.textContent;
          const shown = value();
          const start = performance.now();
          document.activeElement?.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true }));
          const wait = () => (value() !== shown && due() !== j ? done(performance.now() - start) : requestAnimationFrame(wait));
          requestAnimationFrame(wait);
        }),
      [item, before] as const,
    );
    edits.push(took);
  }
  console.log(`quantity edit, Enter to new value and line J painted: ${stats(edits)}`);
});
