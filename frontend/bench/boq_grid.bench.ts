// How the BOQ workspace copes with a large bill of quantities: a project of
// 20,000 items is made through the commands, the window is opened, and the
// time from the load_boq answer to the first painted rows and the frame times
// while scrolling are printed. Nothing is asserted about speed.
import { afterAll, beforeAll, it } from "vitest";
import { callOk, createProject, seedWorkspace, signIn, startBrowser, startServer, type Browser, type Server } from "../e2e/harness";

const ITEMS = Number(process.env.BOQ_BENCH_ITEMS ?? 20_000);
const BILLS = 10;
const CHUNK = 2_000;

let server: Server;
let browser: Browser;
let projectId = 0;

const ok = <T>(name: string, args: unknown = {}) => callOk<T>(server, name, args);

// Every tenth row is a summary heading with the next nine under it.
function rows(from: number, count: number) {
  const out = [];
  for (let n = from; n < from + count; n++) {
    const bill = String(1 + Math.floor((n * BILLS) / ITEMS));
    const heading = n % 10 === 0;
    out.push({
      billNo: bill,
      ref: `${bill}.${n}`,
      description: heading ? `Section ${n / 10}` : `Item ${n}: supply and fix material grade ${n % 7}`,
      unit: heading ? "" : ["m", "m2", "m3", "kg", "nr"][n % 5],
      qty: heading ? "0" : String((n % 97) + 0.5),
      rate: heading ? "0" : String((n % 53) + 1.25),
      remarks: "",
      isSummary: heading,
      isSubItem: !heading,
    });
  }
  return out;
}

function stats(xs: number[]) {
  const s = [...xs].sort((a, b) => a - b);
  const pick = (q: number) => s[Math.min(s.length - 1, Math.floor(q * s.length))];
  const mean = s.reduce((a, b) => a + b, 0) / Math.max(1, s.length);
  return `frames ${s.length}, mean ${mean.toFixed(1)} ms, p50 ${pick(0.5).toFixed(1)} ms, p95 ${pick(0.95).toFixed(1)} ms, max ${s[s.length - 1].toFixed(1)} ms`;
}

beforeAll(async () => {
  server = await startServer();
  const admin = await seedWorkspace(server);
  await ok("login", admin);
  projectId = await createProject(server, "BENCH", "Large bill");
  const t0 = performance.now();
  for (let from = 0; from < ITEMS; from += CHUNK) {
    const version = await ok<number>("project_version_of", { projectId });
    await ok("append_boq_rows", { projectId, version, billId: null, rows: rows(from, Math.min(CHUNK, ITEMS - from)) });
  }
  console.log(`made ${ITEMS} items in ${((performance.now() - t0) / 1000).toFixed(1)} s`);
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
      headers: { "Content-Type": "application/json", "X-Corvane-Token": token },
      body: JSON.stringify({ projectId: id }),
    });
    const text = await res.text();
    const got = performance.now();
    JSON.parse(text);
    return { fetch: got - t, parse: performance.now() - got };
  }, projectId);
  console.log(`load_boq fetched by the page alone: ${inPage.fetch.toFixed(0)} ms, parsed in ${inPage.parse.toFixed(0)} ms`);
  const opened = performance.now();
  await p.locator('.nav-item[data-key="boq"]').click();
  await p.waitForFunction(() => performance.getEntriesByName("boq:painted").length > 0, undefined, { timeout: 120_000 });
  const wall = performance.now() - opened;
  const marks = await p.evaluate(() => {
    const at = (n: string) => performance.getEntriesByName(n).at(-1)?.startTime ?? NaN;
    return { asked: at("boq:load"), loaded: at("boq:loaded"), painted: at("boq:painted"), rows: document.querySelectorAll(".boq-row").length };
  });
  console.log(`window open to painted rows: ${wall.toFixed(0)} ms (wall, includes load_boq)`);
  console.log(`load_boq in the page: ${(marks.loaded - marks.asked).toFixed(0)} ms`);
  console.log(`load_boq answer to first painted rows: ${(marks.painted - marks.loaded).toFixed(1)} ms; rows in the document: ${marks.rows}`);

  // Smooth scrolling: 240 frames, 120 px each, then jumps across the whole list.
  const smooth = await p.evaluate(async () => {
    const el = document.querySelector<HTMLElement>(".boq-scroll")!;
    const times: number[] = [];
    let last = performance.now();
    for (let i = 0; i < 240; i++) {
      el.scrollTop += 120;
      await new Promise((r) => requestAnimationFrame(r));
      const now = performance.now();
      times.push(now - last);
      last = now;
    }
    return times;
  });
  console.log(`scrolling by 120 px a frame: ${stats(smooth)}`);

  const jumps = await p.evaluate(async () => {
    const el = document.querySelector<HTMLElement>(".boq-scroll")!;
    const times: number[] = [];
    for (let i = 0; i < 60; i++) {
      const before = performance.now();
      el.scrollTop = (((i * 7919) % 100) / 100) * el.scrollHeight;
      await new Promise((r) => requestAnimationFrame(r));
      times.push(performance.now() - before);
    }
    return times;
  });
  console.log(`jumping to random places: ${stats(jumps)}`);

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
  const edited = performance.now();
  await p.keyboard.press("Enter");
  await p.locator(`[data-item="${id}"] [data-col="qty"]`, { hasText: "4,321" }).waitFor({ timeout: 120_000 });
  console.log(`one cell edit, Enter to new value shown: ${(performance.now() - edited).toFixed(0)} ms`);
  const undone = performance.now();
  await p.keyboard.press("Control+z");
  await p.locator(`[data-item="${id}"] [data-col="qty"]`, { hasText: /^(?!4,321)/ }).waitFor({ timeout: 120_000 });
  console.log(`undo, key to old value shown: ${(performance.now() - undone).toFixed(0)} ms`);
});
