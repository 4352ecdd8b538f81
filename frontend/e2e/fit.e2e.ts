// A new user at 1280×800 against the real back end: the start page's first
// steps open their windows (the demo projects among them); then, on the demo
// data, every money column of each window and report preview is in sight at
// first view, and every other column too or in a pane that scrolls with a
// drawn bar and keeps its first column (the days of a month, the
// application's items); and attendance keeps what was typed across a month
// change and a visit to another window.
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

// What is out of sight among the headings of `scope` named in `names`: each
// one whose right edge passes the viewport must sit in a pane that scrolls
// sideways, its foot (where the bar runs) inside the viewport, and that pane,
// scrolled to its end, must still show the row's first column at its left
// edge and the heading inside it.
async function outOfSight(p: Page, scope: string, names: string[]): Promise<string[]> {
  return p.evaluate(
    ({ scope, names }) => {
      const root = document.querySelector(scope);
      if (!root) return [`${scope} is not shown`];
      const candidates = Array.from(root.querySelectorAll("th, [role=columnheader]")) as HTMLElement[];
      const bad: string[] = [];
      for (const name of names) {
        const found = candidates.filter((el) => (el.textContent ?? "").trim() === name);
        if (found.length === 0) bad.push(`${name}: not found`);
        for (const el of found) {
          if (el.getBoundingClientRect().right <= innerWidth) continue;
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
    { scope, names },
  );
}

// Each money column of the active window (a heading marked as a figure), and
// each column or control named in `names`, that is not wholly inside the
// window's box and the page at first view, named with where it is. What lies
// inside `aside` (a pane that scrolls sideways by design) is left out.
async function outsideWindow(p: Page, names: string[], aside?: string): Promise<string[]> {
  await p.evaluate(() => document.fonts.ready);
  return p.evaluate(
    ({ names, aside }) => {
      const win = document.querySelector('[data-testid="active-window"]') as HTMLElement;
      const box = win.getBoundingClientRect();
      const right = Math.min(box.right, innerWidth);
      const shown = (el: Element) => el.getBoundingClientRect().width > 0 && !el.closest("[aria-hidden=true]") && !(aside && el.closest(aside));
      const all = Array.from(win.querySelectorAll("th, [role=columnheader], button")).filter(shown) as HTMLElement[];
      const text = (el: HTMLElement) => (el.textContent ?? "").trim();
      const bad: string[] = [];
      const check = (el: HTMLElement) => {
        const b = el.getBoundingClientRect();
        if (b.left < box.left - 0.5 || b.right > right + 0.5)
          bad.push(`${text(el)}: ${b.left.toFixed(0)} to ${b.right.toFixed(0)}, the window ${box.left.toFixed(0)} to ${right.toFixed(0)}`);
      };
      all.filter((el) => el.matches("th.num, [role=columnheader].num")).forEach(check);
      for (const name of names) {
        const found = all.filter((el) => text(el) === name);
        if (found.length === 0) bad.push(`${name}: not found`);
        found.forEach(check);
      }
      return bad;
    },
    { names, aside },
  );
}

// What of the shell (its bars and the window's frame) reaches past the page:
// the page itself wider than the viewport, or a bar's control beyond its right edge.
async function shellOutside(p: Page): Promise<string[]> {
  return p.evaluate(() => {
    const bad: string[] = [];
    if (document.documentElement.scrollWidth > innerWidth) bad.push(`the page is ${document.documentElement.scrollWidth} wide`);
    const parts = Array.from(document.querySelectorAll('.shell-top, [data-testid="status-bar"], [data-testid="active-window"]')) as HTMLElement[];
    for (const part of parts) {
      const r = part.getBoundingClientRect();
      if (r.right > innerWidth + 0.5) bad.push(`${part.dataset.testid ?? part.className}: to ${r.right.toFixed(0)}`);
    }
    // The bars' controls, and those of the window's own toolbar (its Refresh among them).
    const controls = document.querySelectorAll('.shell-top button, [data-testid="status-bar"] > *, [data-testid="active-window"] [role=toolbar] button');
    for (const el of Array.from(controls) as HTMLElement[]) {
      const b = el.getBoundingClientRect();
      // The toolbars' hidden copies, which measure what fits, are left out.
      if (b.width > 0 && b.right > innerWidth + 0.5 && !el.closest("[aria-hidden=true]"))
        bad.push(`${(el.textContent ?? "").trim() || el.getAttribute("aria-label")}: to ${b.right.toFixed(0)}`);
    }
    return bad;
  });
}

// The windows with money columns: what shows that the window's figures are
// in, the columns and controls beyond the figures that must be in sight too,
// and a grid of days, months or items left to scroll sideways.
const WINDOWS: [string, string[], string[], string?][] = [
  ["tender", ['[data-testid="tender-bills"] tbody tr'], []],
  ["rate_analysis", ['[data-testid="analysis-list"] tbody tr'], []],
  ["quotations", ['[data-testid="package-list"] tbody tr'], []],
  ["boq", ['[data-testid="boq-grid"] .boq-row'], ["Remarks"]],
  ["bills", ['[data-testid="bill-list"] tbody tr'], []],
  ["time_distribution", ['[data-testid="dist-grid"] tbody tr'], [], '[data-testid="dist-grid"]'],
  ["cash_flow", ['[data-testid="cashflow-grid"] tbody tr'], ["Month"]],
  ["open_projects", ['[data-testid="consolidated-rows"] tbody tr', '[data-testid="consolidated-totals"] tbody tr'], []],
  ["measurement", ['[data-testid="ir-list"] tbody tr'], []],
  ["attendance", ['[data-testid="attendance-grid"] tbody tr', 'table[aria-label="Positions"] tbody tr'], [], '[data-testid="attendance-grid"]'],
  ["expenses", ['[data-testid="expense-list"] tbody tr'], ["Status"]],
  ["valuation_basis", ['[data-testid="basis-rows"] tbody tr'], []],
  ["ipc_calendar", ['[data-testid="calendar"] tbody tr'], ["Overdue", "Submitted", "Certified", "Payment due", "Paid on"]],
  [
    "payment_applications",
    ['[data-testid="application-list"] tbody tr', '[data-testid="certificate-lines"] tbody tr', '[data-testid="bill-totals"] tbody tr'],
    ["Overdue", "Days to pay"],
    '[data-testid="application-grid"]',
  ],
  ["ps_sums", ['[data-testid="sum-list"] tbody tr'], []],
  ["payment_log", ['[data-testid="payment-status"] tbody tr'], []],
  ["subcontractors", ['[data-testid="subcontract-list"] tbody tr'], []],
  ["variations", ['[data-testid="vo-list"] tbody tr'], ["Integrated"]],
  ["notices", ['[data-testid="notice-list"] tbody tr'], ["Delete"]],
  ["registers", ['[data-testid="register-table"] tbody tr'], ["Status", "Delete"]],
  ["dashboard", [".rb-table tbody tr"], []],
  ["cvr", ['[data-testid="cvr-grid"] tbody tr'], ["Forecast margin", "Forecast margin %"]],
  ["curves", ['[data-testid="ev-grid"] tbody tr'], []],
  ["cost_report", ['[data-testid="cost-grid"] tbody tr'], []],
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
    // Cancelled stays cancelled: a visit to the other tab does not ask again.
    const projects = p.getByTestId("projects-window");
    await projects.getByRole("tab", { name: "Project defaults" }).click();
    await projects.getByRole("tab", { name: "EPS & projects" }).click();
    await p.getByTestId("eps-tree").waitFor();
    expect(await p.getByTestId("project-dialog").count()).toBe(0);

    p = await startPage();
    await p.getByTestId("start-page").getByRole("button", { name: "User guide" }).click();
    await p.locator('[data-testid="active-window"][data-key="user_guide"]').waitFor();

    p = await startPage();
    await p.getByTestId("start-page").getByRole("button", { name: "Add demo projects" }).click();
    await p.locator('[data-testid="active-window"][data-key="projects"]').waitFor();
    await p.locator('.eps-project[data-project="DEMO-ST"]').waitFor({ timeout: 60_000 });
  });

  it("sees every money column of each window and report preview at first view, and reaches the rest", async () => {
    const p = page();
    // Three open projects, the one the windows work on last: the chips give
    // way and nothing of the shell passes the page.
    for (const code of ["DEMO-GV", "DEMO-LH", "DEMO-ST"]) await openProject(p, code);
    expect(await shellOutside(p)).toEqual([]);
    const chips = p.getByTestId("open-projects");
    expect(await chips.locator(".chip-main").first().getAttribute("aria-pressed")).toBe("true");
    expect(await chips.locator(".chip-main").first().textContent()).toContain("DEMO-ST");
    // Each project is named whole, on its chip's tooltip or in the menu of those that did not fit.
    const named = [
      ...(await chips.locator(".chip-main").evaluateAll((els) => els.map((e) => e.getAttribute("title") ?? ""))),
      ...(await chips.locator(".tb-more-btn").evaluateAll((els) => els.map((e) => e.getAttribute("title") ?? ""))),
    ].join("\n");
    for (const code of ["DEMO-GV", "DEMO-LH", "DEMO-ST"]) expect(named).toContain(code);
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
    const check = async ([key, ready, names, aside]: (typeof WINDOWS)[number]) => {
      await openWindow(p, key);
      for (const sel of ready) await p.locator(sel).first().waitFor();
      expect(await outsideWindow(p, names, aside), key).toEqual([]);
      expect(await shellOutside(p), key).toEqual([]);
      // The cash flow's months take the room a month needs, not a bill name's.
      if (key === "cash_flow") expect((await p.locator('[data-testid="cashflow-grid"] th', { hasText: /^Month$/ }).boundingBox())!.width).toBeLessThan(110);
      // The days or months that cannot all fit are reached by scrolling, each
      // row's name staying.
      if (aside) {
        const headings = await p.locator(aside).locator("th, [role=columnheader]").allTextContents();
        expect(await outOfSight(p, aside, [...new Set(headings.map((h) => h.trim()))]), key).toEqual([]);
      }
    };
    // The windows that work on exactly one project are seen once the others are closed.
    const single = ["notices", "registers"];
    for (const entry of WINDOWS) if (!single.includes(entry[0])) await check(entry);

    await openWindow(p, "reports");
    const win = p.getByTestId("reports-window");
    const list = win.getByRole("navigation", { name: "Reports" });
    const titles = await list.getByRole("button").allTextContents();
    expect(titles).toContain("Tender register");
    for (const title of titles) {
      await list.getByRole("button", { name: title, exact: true }).click();
      await expect.poll(() => win.getByTestId("report-doc").locator("h2").textContent()).toBe(title);
      const headings = await win.getByTestId("report-doc").locator("th").allTextContents();
      expect(await outsideWindow(p, []), title).toEqual([]);
      expect(await outOfSight(p, '[data-testid="report-doc"]', [...new Set(headings)]), title).toEqual([]);
      if (title === "Tender register") await snap(p, "fit-02-report-preview");
    }

    // The projects that did not fit are closed from the chips' menu, or their own chips.
    for (const code of ["DEMO-GV", "DEMO-LH"]) {
      const close = chips.getByRole("button", { name: `Close ${code}`, exact: true });
      if (!(await close.count())) {
        await chips.locator(".tb-more-btn").click();
        await chips.getByRole("menuitem", { name: `Close ${code}`, exact: true }).click();
      } else await close.click();
      await expect.poll(() => chips.textContent()).not.toContain(code);
    }
    for (const entry of WINDOWS) if (single.includes(entry[0])) await check(entry);
  });

  it("reads the payment application's headings whole, its sideways bar in sight and its bill totals under the values", async () => {
    const p = page();
    await openWindow(p, "payment_applications");
    await p.locator('tr[data-no="4"]').click();
    const grid = p.getByTestId("application-grid");
    await grid.locator(".boq-band-total").first().waitFor();
    const cut = await grid.locator(".boq-th").evaluateAll((ths) => ths.filter((th) => th.scrollWidth > th.clientWidth + 1).map((th) => th.textContent));
    expect(cut).toEqual([]);
    const band = await grid.locator(".boq-band-total").first().boundingBox();
    expect(band!.x).toBe((await grid.locator('.boq-th[data-col="udf:subValue"]').boundingBox())!.x);
    // The items scroll sideways in their own pane, whose foot (and bar) is in
    // the window at first view; scrolled step by step to the end, the BOQ ID
    // stays at the left and no bill's name and count run under its total.
    const scrolled = await grid.locator(".boq-scroll").evaluate((el) => {
      const pane = el.getBoundingClientRect();
      const win = el.closest('[data-testid="active-window"]')!.getBoundingClientRect();
      const left = (sel: string) => el.querySelector(sel)!.getBoundingClientRect().left;
      const under: string[] = [];
      for (let x = 0; x <= el.scrollWidth - el.clientWidth + 40; x += 40) {
        el.scrollLeft = x;
        for (const bill of Array.from(el.querySelectorAll(".boq-bill"))) {
          const text = bill.querySelector(".boq-band-meta")!.getBoundingClientRect();
          const total = bill.querySelector(".boq-band-total")!.getBoundingClientRect();
          if (text.right > pane.left && text.right > total.left + 0.5 && text.left < total.right) under.push(`${bill.textContent} at ${el.scrollLeft}`);
        }
      }
      return {
        foot: pane.bottom <= Math.min(win.bottom, innerHeight),
        wide: el.scrollWidth > el.clientWidth,
        idAtLeft: Math.abs(left('.boq-th[data-col="ref"]') - pane.left) < 2 && Math.abs(left('.boq-row[data-item] [data-col="ref"]') - pane.left) < 2,
        under,
      };
    });
    expect(scrolled).toEqual({ foot: true, wide: true, idAtLeft: true, under: [] });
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
