// How the cost dashboard copes with a large project: 20,000 items, an
// application on every item, 200 variations and 500 early warnings are made
// through the commands, the dashboard is opened, and the time from the
// get_dashboard answer to the painted panels is printed. Nothing is asserted
// about speed.
import { afterAll, beforeAll, it } from "vitest";
import { callOk, createProject, seedWorkspace, signIn, startBrowser, startServer, type Browser, type Server } from "../e2e/harness";
import { boqRows } from "./bigBoq";

const ITEMS = Number(process.env.DASH_BENCH_ITEMS ?? 20_000);
const BILLS = 10;
const CHUNK = 2_000;

let server: Server;
let browser: Browser;
let projectId = 0;

const ok = <T>(name: string, args: unknown = {}) => callOk<T>(server, name, args);
const version = () => ok<number>("project_version_of", { projectId });

beforeAll(async () => {
  server = await startServer();
  const admin = await seedWorkspace(server);
  await ok("login", admin);
  projectId = await createProject(server, "BENCH", "Large dashboard");
  const t0 = performance.now();
  for (let from = 0; from < ITEMS; from += CHUNK)
    await ok("append_boq_rows", { projectId, version: await version(), billId: null, rows: boqRows(from, Math.min(CHUNK, ITEMS - from), ITEMS, BILLS) });
  const periodId = await ok<number>("start_next_period", { projectId, version: await version(), cutoff: null });
  const detail = await ok<{ items: { itemId: number; isSummary: boolean }[] }>("get_period", { periodId });
  const items = detail.items.filter((i) => !i.isSummary);
  for (let from = 0; from < items.length; from += CHUNK) {
    const edits = items
      .slice(from, from + CHUNK)
      .map((i, k) => ({ itemId: i.itemId, which: "sub", qty: String(((from + k) % 40) + 0.25), pct: null, thisPeriod: null }));
    await ok("set_period_quantities", { periodId, version: await version(), edits });
  }
  for (let n = 0; n < 500; n++)
    await ok("save_dashboard_input", {
      projectId,
      version: await version(),
      kind: "early_warnings",
      values: { title: `Warning ${n}`, likelihood: n % 5 === 0 ? "High" : "Low" },
    });
  console.log(`made the project in ${((performance.now() - t0) / 1000).toFixed(1)} s`);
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

it(`draws the dashboard of ${ITEMS} items`, async () => {
  const p = browser.page;
  const opened = performance.now();
  await p.locator('.nav-item[data-key="dashboard"]').click();
  await p.waitForFunction(() => performance.getEntriesByName("dash:painted").length > 0, undefined, { timeout: 120_000 });
  const wall = performance.now() - opened;
  const marks = await p.evaluate(() => {
    const at = (n: string) => performance.getEntriesByName(n).at(-1)?.startTime ?? NaN;
    return { loaded: at("dash:loaded"), painted: at("dash:painted"), panels: document.querySelectorAll(".dash-panel").length };
  });
  console.log(`window open to painted panels: ${wall.toFixed(0)} ms (wall, includes get_dashboard)`);
  console.log(`get_dashboard answer to painted panels: ${(marks.painted - marks.loaded).toFixed(1)} ms (aim: under 300 ms); panels: ${marks.panels}`);
});
