// A new user at 1280×800 against the real back end: the start page's first
// steps open their windows (the demo projects among them); then, on the demo
// data, every named column and control of the wide windows and report
// previews is in sight, or its pane scrolls with a drawn bar and keeps its
// first column; and attendance keeps what was typed across a month change
// and a visit to another window.
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  answerFileDialog,
  type Browser,
  enterShell,
  openProject,
  openWindow,
  type Server,
  signIn,
  snap,
  startWithProject,
  stopAll,
  signOutToBrowser,
} from "./harness";

const XER = resolve(dirname(fileURLToPath(import.meta.url)), "..", "..", "tests", "fixtures", "schedule", "tower.xer");

let server: Server;
let browser: Browser;
let admin: { username: string; password: string };

beforeAll(async () => {
  ({ server, admin } = await startWithProject("FIT-01", "Fit check"));
  browser = await signOutToBrowser(server);
});
afterAll(() => stopAll(browser, server));

const page = () => browser.page;

// A fresh tab of the same browser shows the start page again.
async function startPage(): Promise<Page> {
  const old = page();
  const p = await old.context().newPage();
  p.setDefaultTimeout(15_000);
  await old.close();
  browser.page = p;
  await p.goto(server.url);
  await Promise.race([p.getByTestId("sign-in-screen").waitFor(), p.getByTestId("start-page").waitFor()]);
  if (await p.getByTestId("sign-in-screen").count()) await signIn(p, admin.username, admin.password);
  await p.getByTestId("start-page").waitFor();
  return p;
}

// What is out of sight among the headings (or, with `controls`, any
// element) of `scope` named in `names`: each one whose right edge passes the
// viewport is wrong where the window must `fit`, and elsewhere must sit in a pane that scrolls sideways, its foot (where the
// bar runs) inside the viewport, and that pane, scrolled to its end, must still show the row's
// first column at its left edge and the element inside it.
async function outOfSight(p: Page, scope: string, names: string[], how: { controls?: boolean; fit?: boolean } = {}): Promise<string[]> {
  return p.evaluate(
    ({ scope, names, controls, fit }) => {
      const root = document.querySelector(scope);
      if (!root) return [`${scope} is not shown`];
      const candidates = Array.from(root.querySelectorAll(controls ? "th, button, [data-name]" : "th, [role=columnheader]")) as HTMLElement[];
      const bad: string[] = [];
      for (const name of names) {
        const found = candidates.filter((el) => (el.getAttribute("data-name") ?? el.textContent ?? "").trim() === name);
        if (found.length === 0) bad.push(`${name}: not found`);
        for (const el of found) {
          if (el.getBoundingClientRect().right <= innerWidth) continue;
          if (fit) {
            bad.push(`${name}: past the right edge`);
            continue;
          }
          let pane = el.parentElement;
          while (pane && !(pane.scrollWidth > pane.clientWidth && /auto|scroll/.test(getComputedStyle(pane).overflowX))) pane = pane.parentElement;
          if (!pane) {
            bad.push(`${name}: cut off, nothing scrolls`);
            continue;
          }
          const box = pane.getBoundingClientRect();
          // The bar runs along the pane's foot (the test browser hides bars, so
          // only where it lies is checked).
          if (box.bottom > innerHeight) bad.push(`${name}: the pane's foot, and its bar, are out of sight`);
          const before = pane.scrollLeft;
          pane.scrollLeft = pane.scrollWidth;
          const first = el.closest("table")?.querySelector("tbody tr td:first-child") as HTMLElement | null;
          const start = box.left + pane.clientLeft + parseFloat(getComputedStyle(pane).paddingLeft);
          if (first && Math.abs(first.getBoundingClientRect().left - start) > 2) bad.push(`${name}: the first column scrolls away`);
          if (el.getBoundingClientRect().right > Math.min(box.right, innerWidth) + 1) bad.push(`${name}: not reached by scrolling`);
          pane.scrollLeft = before;
        }
      }
      return bad;
    },
    { scope, names, controls: how.controls ?? false, fit: how.fit ?? false },
  );
}

const REPORTS: [string, string[]][] = [
  ["IPA / IPC calendar", ["Applied", "Amount due", "Paid", "Outstanding"]],
  ["Payment application — item valuation", ["Certified"]],
  ["Subcontract summary", ["Retention held", "Latest"]],
  ["Cost value reconciliation", ["Forecast %"]],
  ["Risk & opportunity register", ["EMV", "Status"]],
];

describe("a newcomer at 1280×800", () => {
  it("finds the first steps on the start page, each opening its window", async () => {
    let p = await startPage();
    await p.getByRole("list", { name: "First steps" }).waitFor();
    await snap(p, "fit-01-start-page");
    await p.getByTestId("start-page").getByRole("button", { name: "New project…" }).click();
    await p.locator('[data-testid="active-window"][data-key="projects"]').waitFor();
    await p.getByTestId("project-dialog").waitFor();
    await p.getByTestId("project-dialog").getByRole("button", { name: "Cancel" }).click();

    p = await startPage();
    await p.getByTestId("start-page").getByRole("button", { name: "User guide" }).click();
    await p.locator('[data-testid="active-window"][data-key="user_guide"]').waitFor();

    p = await startPage();
    await p.getByTestId("start-page").getByRole("button", { name: "Add demo projects" }).click();
    await p.locator('[data-testid="active-window"][data-key="projects"]').waitFor();
    await p.locator('.eps-project[data-project="DEMO-ST"]').waitFor({ timeout: 60_000 });
  });

  it("sees every named column of the wide windows and report previews, or a bar to reach it", async () => {
    const p = page();
    await openProject(p, "DEMO-ST");
    // The cash flow needs a bill spread over months.
    await openWindow(p, "time_distribution");
    await p.locator("tr[data-row]").first().click();
    await p.getByRole("button", { name: "Shape…" }).click();
    const shape = p.getByTestId("shape-dialog");
    await shape.getByLabel("Shape").selectOption("s");
    await shape.getByLabel("From").fill("2026-01");
    await shape.getByLabel("To").fill("2026-12");
    await shape.getByLabel("To").press("Enter");
    await expect.poll(() => shape.count()).toBe(0);
    // What must fit outright, then what may be reached by scrolling.
    const windows: [string, string, string[], string[], boolean][] = [
      ["ipc_calendar", '[data-testid="calendar"]', ["Applied (J)", "Outstanding"], ["Certified", "Payment due", "Paid on"], false],
      ["cash_flow", '[data-testid="cashflow-grid"]', ["Month", "Receipts", "Certified to date", "Paid to date"], [], false],
      ["registers", '[data-testid="register-table"]', ["EMV", "Status", "Delete"], [], true],
    ];
    for (const [key, scope, fit, reach, controls] of windows) {
      await openWindow(p, key);
      await p.locator(scope).waitFor();
      expect(await outOfSight(p, scope, fit, { controls, fit: true }), key).toEqual([]);
      expect(await outOfSight(p, scope, reach, { controls }), key).toEqual([]);
      // The cash flow's months take the room a month needs, not a bill name's.
      if (key === "cash_flow") expect((await p.locator(`${scope} th`, { hasText: /^Month$/ }).boundingBox())!.width).toBeLessThan(110);
    }

    await openWindow(p, "reports");
    const win = p.getByTestId("reports-window");
    for (const [title, names] of REPORTS) {
      await win.getByRole("navigation", { name: "Reports" }).getByRole("button", { name: title, exact: true }).click();
      await expect.poll(() => win.getByTestId("report-doc").locator("h2").textContent()).toBe(title);
      await win.getByTestId("report-doc").locator("table").first().waitFor();
      expect(await outOfSight(p, '[data-testid="report-doc"]', names), title).toEqual([]);
    }
    await snap(p, "fit-02-report-preview");
  });

  it("reads the payment application's headings whole and its bill totals under the values", async () => {
    const p = page();
    await openWindow(p, "payment_applications");
    await p.locator('tr[data-no="4"]').click();
    const grid = p.getByTestId("application-grid");
    await grid.locator(".boq-band-total").first().waitFor();
    const cut = await grid.locator(".boq-th").evaluateAll((ths) => ths.filter((th) => th.scrollWidth > th.clientWidth + 1).map((th) => th.textContent));
    expect(cut).toEqual([]);
    const band = await grid.locator(".boq-band-total").first().boundingBox();
    expect(band!.x).toBe((await grid.locator('.boq-th[data-col="udf:subValue"]').boundingBox())!.x);
    await snap(p, "fit-03-application-grid");
  });

  it("sees the whole subcontract list with its total, a subcontract chosen or not", async () => {
    const p = page();
    await openWindow(p, "subcontractors");
    const list = p.getByTestId("subcontract-list");
    await list.waitFor();
    const inPane = () =>
      list.evaluate((t) => {
        const pane = t.parentElement!.getBoundingClientRect();
        const total = t.querySelector("tfoot tr")!.getBoundingClientRect();
        return total.bottom <= pane.bottom + 1 && t.scrollHeight <= t.parentElement!.clientHeight + 1;
      });
    expect(await inPane()).toBe(true);
    await list.locator("tbody tr").first().click();
    expect(await inPane()).toBe(true);
    await snap(p, "fit-04-subcontracts");
  });

  it("fits the schedule import with a version and its mapping", async () => {
    const p = page();
    await openWindow(p, "schedule_import");
    await p.getByRole("button", { name: "Import XER…" }).click();
    await answerFileDialog(p, XER, "Import");
    await expect.poll(() => p.getByTestId("import-job").getAttribute("data-status"), { timeout: 60_000 }).toBe("done");
    await p.locator('[data-testid="schedule-list"] tr[data-version="1"]').waitFor();
    await p.locator('[data-testid="map-bills"] tbody tr').first().click();
    // Inside the window with room to spare: nothing cut and nothing touching its edge.
    const right = await p.getByTestId("schedule-window").evaluate((w) => {
      const edge = w.getBoundingClientRect().right;
      const out = Array.from(w.querySelectorAll("th, button, [data-testid=map-options] .mono"))
        .filter((el) => el.getBoundingClientRect().right > Math.min(edge, innerWidth) - 8)
        .map((el) => el.textContent);
      return out;
    });
    expect(right).toEqual([]);
    await snap(p, "fit-05-schedule");
  });

  it("keeps attendance typed across a month change and a visit to another window", async () => {
    const p = page();
    await openWindow(p, "attendance");
    const grid = p.getByTestId("attendance-grid");
    const cell = grid.locator("tbody tr").first().locator("input").nth(1);
    await cell.waitFor();
    const label = (await cell.getAttribute("aria-label"))!;
    const typed = (await cell.inputValue()) === "1" ? "2" : "1";
    await cell.fill(typed);
    const save = p.getByRole("toolbar", { name: "Attendance actions" }).getByRole("button", { name: /^Save attendance/ });
    await expect.poll(() => save.textContent()).toBe("Save attendance (1)");

    await p.getByRole("button", { name: "Next month" }).click();
    await expect.poll(() => p.getByTestId("attendance-waiting").textContent()).toMatch(/^Not saved yet in \d{4}-\d{2} \(1 cell\)/);
    await p.getByRole("button", { name: "Previous month" }).click();
    await expect.poll(() => grid.getByLabel(label, { exact: true }).inputValue()).toBe(typed);

    await openWindow(p, "expenses");
    await openWindow(p, "attendance");
    await expect.poll(() => grid.getByLabel(label, { exact: true }).inputValue()).toBe(typed);
    await expect.poll(() => save.textContent()).toBe("Save attendance (1)");
    await save.click();
    await expect.poll(() => save.textContent()).toBe("Save attendance");
    await p.getByRole("button", { name: "Next month" }).click();
    await p.getByRole("button", { name: "Previous month" }).click();
    await expect.poll(() => grid.getByLabel(label, { exact: true }).inputValue()).toBe(typed);
  });
});
