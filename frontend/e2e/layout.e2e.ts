// The windows at 1280×800 against the real back end: what users could not
// reach at that size is in sight and in reach (the IPC calendar's amounts,
// every register tab with its money and status columns, a terms dialog's
// Save under an error, the subcontract pane), the first columns stay put
// while a wide grid scrolls, and the lists carry their totals.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Locator, Page } from "playwright-core";
import {
  addBillWithItem,
  type Browser,
  callOk,
  enterShell,
  openProject,
  openWindow,
  type Server,
  signOutToBrowser,
  snap,
  startWithProject,
  stopAll,
  toolbarAction,
} from "./harness";

let server: Server;
let browser: Browser;
let admin: { username: string; password: string };
let projectId = 0;
let itemId = 0;

const ok = <T>(name: string, args: unknown = {}) => callOk<T>(server, name, args);
const version = () => ok<number>("project_version_of", { projectId });

beforeAll(async () => {
  ({ server, admin, projectId } = await startWithProject("JED-80", "Corniche Marina"));
  ({ itemId } = await addBillWithItem(
    server,
    projectId,
    { no: "1", name: "Marine works" },
    { ref: "1.01", description: "Sheet piling to quay wall", unit: "m2", qty: "400", rate: "850" },
  ));
  await addBillWithItem(
    server,
    projectId,
    { no: "PS", name: "Provisional Sums", kind: "ps" },
    { ref: "PS-1", description: "Fenders", unit: "item", qty: "1", rate: "1000" },
  );
  await ok("start_next_period", { projectId, version: await version(), cutoff: "2026-01-31" });
  const positionId = await ok<number>("save_position", {
    projectId,
    version: await version(),
    position: { id: null, title: "Site engineer", unit: "day", rate: "600", itemId: null },
  });
  await ok("save_staff", {
    projectId,
    version: await version(),
    staff: { id: null, name: "Faisal Al-Harbi", idNo: "", positionId, start: null, end: null },
  });
  await ok("save_expense", {
    projectId,
    version: await version(),
    expense: {
      id: null,
      itemId: null,
      costCategory: (await ok<{ key: string }[]>("cost_categories", { projectId }))[0].key,
      description: "Crane hire",
      vendor: "",
      docRef: "",
      date: "2026-01-15",
      budget: "5000",
      actual: "3200",
      remaining: "1800",
      status: "approved",
    },
  });
  const subcontractorId = await ok<number>("save_subcontractor", {
    subcontractor: { id: null, name: "Red Sea Piling", trade: "Piling", contact: "", phone: "", email: "", crNo: "", vatNo: "", rating: 0, notes: "" },
  });
  const sc = await ok<number>("save_subcontract", {
    projectId,
    version: await version(),
    subcontract: {
      id: null,
      subcontractorId,
      ref: "SC-080",
      package: "Piling",
      value: "100",
      retentionPct: "10",
      retentionLimitPct: "0",
      advancePct: "0",
      recoveryPct: "0",
      vatPct: "15",
      payDays: 30,
      mosPct: "0",
      status: "active",
    },
  });
  await ok("save_sc_line", {
    subcontractId: sc,
    version: await version(),
    line: { id: null, boqItemId: null, subItemCode: "P-1", description: "Piling", unit: "m2", qty: "400", rate: "500", splitPct: null, splitQty: null },
  });
  await fillRegisters();
  browser = await signOutToBrowser(server);
});
afterAll(() => stopAll(browser, server));

const registers = ["risk", "claims", "bonds", "tenders", "clarifications", "dayworks", "contra", "commitments", "priceadj"];
// Each register's money columns by their labels.
const moneyCols: Record<string, string[]> = {};
type Col = { key: string; label: string; kind: string; computed: boolean; options: string[] };

async function fillRegisters() {
  // A row in every register with its widest texts, so each column takes the room it would.
  for (const register of registers) {
    const view = await ok<{ def: { cols: Col[]; statuses: string[] } }>("list_register", { projectId, register });
    const values: Record<string, string> = {};
    for (const c of view.def.cols) {
      if (c.computed) continue;
      if (c.kind === "money") values[c.key] = "12345678.90";
      else if (c.kind === "number") values[c.key] = "104.25";
      else if (c.kind === "int") values[c.key] = "120";
      else if (c.kind === "pct") values[c.key] = "12.5";
      else if (c.kind === "date") values[c.key] = "2026-02-15";
      else if (c.kind === "select") values[c.key] = c.options.reduce((a, b) => (b.length > a.length ? b : a));
      else if (c.kind === "text") values[c.key] = "Eastern Province Municipality Projects Directorate";
      else values[c.key] = "The engineer's instruction to resequence the quay wall piling around the existing outfall";
    }
    const status = view.def.statuses.reduce((a, b) => (b.length > a.length ? b : a));
    await ok("save_register_row", { projectId, version: await version(), register, row: { ref: "", status, values } });
    moneyCols[register] = view.def.cols.filter((c) => c.kind === "money").map((c) => c.label);
  }
}

const page = () => browser.page;

// True when the whole of `target` is inside the viewport and inside the box
// of `frame` as it shows (its scrolled area).
async function inSight(p: Page, target: Locator, frame?: Locator): Promise<boolean> {
  const t = await target.boundingBox();
  if (!t) return false;
  const view = p.viewportSize()!;
  const f = frame
    ? await frame.evaluate((el) => {
        const r = el.getBoundingClientRect();
        return { x: r.left, y: r.top, right: r.left + el.clientWidth, bottom: r.top + el.clientHeight };
      })
    : { x: 0, y: 0, right: view.width, bottom: view.height };
  const eps = 0.5;
  return (
    t.x >= Math.max(0, f.x) - eps &&
    t.y >= Math.max(0, f.y) - eps &&
    t.x + t.width <= Math.min(view.width, f.right) + eps &&
    t.y + t.height <= Math.min(view.height, f.bottom) + eps
  );
}

describe("windows at 1280×800", () => {
  it("shows the IPC calendar's amounts, and a terms dialog's Save under its error", async () => {
    const p = page();
    expect(p.viewportSize()).toEqual({ width: 1280, height: 800 });
    await enterShell(p, server, admin);
    await openProject(p, "JED-80");
    await openWindow(p, "ipc_calendar");
    const calendar = p.getByTestId("calendar");
    await calendar.waitFor();
    const frame = p.getByTestId("ipc-calendar-window").locator(".aw-scroll");
    for (const name of ["Paid", "Outstanding", "Overdue"])
      expect(await inSight(p, calendar.getByRole("columnheader", { name, exact: true }), frame), name).toBe(true);
    await snap(p, "layout-ipc-calendar");

    await p.getByRole("button", { name: "Contract terms…" }).click();
    const terms = p.getByTestId("terms-dialog");
    await terms.getByLabel("Defects period").fill("a year");
    await terms.getByRole("button", { name: "Save terms" }).click();
    await terms.getByTestId("dialog-error").waitFor();
    expect(await inSight(p, terms.getByRole("button", { name: "Save terms" }))).toBe(true);
    expect(await inSight(p, terms.getByTestId("dialog-error"))).toBe(true);
    await snap(p, "layout-terms-error");
    await terms.getByRole("button", { name: "Cancel" }).click();
    await terms.waitFor({ state: "detached" });
  });

  it("brings the last columns of the wide lists into sight with each row's first cell", async () => {
    const p = page();
    // The application certified and an early warning filled in, so every column holds its widest text.
    const periodId = (await ok<{ periods: { id: number }[] }>("list_periods", { projectId })).periods[0].id;
    for (const action of ["submit", "certify"]) await ok("transition_period", { periodId, version: await version(), action, on: "2026-02-10" });
    const warning = {
      ref: "EW-001",
      raised_date: "2026-01-20",
      title: "Late approval of the quay wall piling samples",
      description: "Samples are still with the engineer; the piling crew stands idle from next week.",
      raised_by: "Commercial manager",
      likelihood: "High",
      potential_cost: "120000",
      potential_delay: "14",
      owner: "Project manager",
      action_due: "2026-02-15",
      status: "Open",
      closed_on: "2026-03-01",
    };
    await ok("save_dashboard_input", { projectId, version: await version(), kind: "early_warnings", id: null, values: warning });

    // Scrolled as far as it goes, the named columns and the row's first cell are all in sight.
    const reach = async (scroller: Locator, ends: Locator[], first: Locator) => {
      await scroller.evaluate((el) => (el.scrollLeft = el.scrollWidth));
      for (const end of ends) expect(await inSight(p, end, scroller), (await end.textContent()) ?? "").toBe(true);
      expect(await inSight(p, first, scroller)).toBe(true);
    };
    const heads = (table: Locator, names: string[]) => names.map((name) => table.getByRole("columnheader", { name, exact: true }));

    await openWindow(p, "payment_applications");
    const applications = p.getByTestId("application-list");
    await applications.locator("tbody tr").first().waitFor();
    await reach(
      p.getByTestId("payment-applications-window").locator(".aw-scroll"),
      heads(applications, ["Overdue", "Days to pay"]),
      applications.locator("tbody td").first(),
    );

    await openWindow(p, "ipc_calendar");
    const calendar = p.getByTestId("calendar");
    await calendar.locator('tr[data-no="1"]', { hasText: "Certified" }).waitFor();
    await reach(
      p.getByTestId("ipc-calendar-window").locator(".aw-scroll"),
      heads(calendar, ["Certified", "Payment due", "Paid on"]),
      calendar.locator('tr[data-no="1"] td').first(),
    );
    await snap(p, "layout-ipc-calendar-scrolled");

    await openWindow(p, "subcontractors");
    const subcontracts = p.getByTestId("subcontract-list");
    await subcontracts.locator('tr[data-subcontract="SC-080"]').waitFor();
    await reach(
      p.locator(".sc-rows"),
      heads(subcontracts, ["Advance paid", "Latest certificate", "Overdue"]),
      subcontracts.locator('tr[data-subcontract="SC-080"] td').first(),
    );

    await openWindow(p, "dashboard");
    await p.getByTestId("dashboard-window").getByRole("button", { name: "Inputs…" }).click();
    const inputs = p.getByTestId("inputs-table");
    const row = inputs.locator("tbody tr").first();
    await row.waitFor();
    await reach(
      p.getByTestId("inputs-dialog").locator(".dash-input-scroll"),
      [...heads(inputs, ["Owner", "Status", "Closed on"]), row.getByRole("button", { name: "Delete" })],
      row.locator("td").first(),
    );
    await snap(p, "layout-dashboard-inputs");
    await p.getByTestId("inputs-dialog").getByRole("button", { name: "Close" }).click();
  });

  it("reaches every register tab and shows its money and status at first view", async () => {
    const p = page();
    await openWindow(p, "registers");
    const win = p.getByTestId("registers-window");
    const tabs = win.getByRole("tab");
    await expect.poll(() => tabs.count()).toBe(9);
    for (let i = 0; i < 9; i++) {
      const tab = tabs.nth(i);
      expect(await inSight(p, tab), (await tab.textContent()) ?? "").toBe(true);
    }
    const scroller = win.locator(".aw-scroll");
    for (const register of registers) {
      await win.locator(`[role="tab"][data-register="${register}"]`).click();
      const table = win.getByTestId("register-table");
      await expect.poll(() => table.locator("tbody tr[data-ref]").count()).toBe(1);
      expect(await scroller.evaluate((el) => el.scrollLeft)).toBe(0);
      await snap(p, `layout-registers-${register}`);
      for (const name of [...moneyCols[register], "Status"]) {
        const head = table.getByRole("columnheader", { name, exact: true });
        expect.soft(await inSight(p, head, scroller), `${register}: ${name}`).toBe(true);
      }
      expect.soft(await inSight(p, table.locator("tbody tr[data-ref] td").last(), scroller), `${register}: the row's last cell`).toBe(true);
    }
  });

  it("keeps the staff member and the BOQ ID in sight while the columns scroll", async () => {
    const p = page();
    await openWindow(p, "attendance");
    const grid = p.getByTestId("attendance-grid");
    await grid.waitFor();
    const scroller = p.getByTestId("attendance-window").locator(".aw-scroll").first();
    await scroller.evaluate((el) => (el.scrollLeft = el.scrollWidth));
    expect(await scroller.evaluate((el) => el.scrollLeft)).toBeGreaterThan(0);
    expect(await inSight(p, grid.locator('tr[data-staff="Faisal Al-Harbi"] td').first(), scroller)).toBe(true);
    await snap(p, "layout-attendance");

    await openWindow(p, "boq");
    const ref = p.locator(`[data-item="${itemId}"] [data-col="ref"]`);
    await ref.waitFor();
    // Every column shown, so the grid is wider than the window.
    await toolbarAction(p, "BOQ view", "Columns");
    const columns = p.getByTestId("columns-dialog");
    for (const box of await columns.getByRole("checkbox").all()) await box.check();
    await columns.getByRole("button", { name: "Apply" }).click();
    const scroll = p.locator(".boq-scroll");
    await scroll.evaluate((el) => (el.scrollLeft = el.scrollWidth));
    expect(await scroll.evaluate((el) => el.scrollLeft)).toBeGreaterThan(0);
    expect(await inSight(p, ref, scroll)).toBe(true);
    expect(await inSight(p, p.locator('.boq-th[data-col="ref"]'), scroll)).toBe(true);
    await snap(p, "layout-boq-scrolled");
  });

  it("leaves the subcontract's lower pane room to work in", async () => {
    const p = page();
    await openWindow(p, "subcontractors");
    await p.locator('tr[data-subcontract="SC-080"]').click();
    const panel = p.getByTestId("subcontract-panel");
    await panel.getByTestId("line-list").waitFor();
    // The lines are above the agreed value of 100.00.
    expect(await panel.getByTestId("over-agreed").textContent()).toContain("more than the agreed value of 100.00");
    expect(await inSight(p, panel.getByTestId("line-list").locator("tbody tr").first())).toBe(true);
    for (const name of ["Terms", "Lines", "Certificates", "Payments"]) expect(await inSight(p, panel.getByRole("tab", { name, exact: true })), name).toBe(true);
    await snap(p, "layout-subcontract");
  });

  it("totals the valuation basis, the expenses, the payment log and the PS statement", async () => {
    const p = page();
    const total = async (window: string, testId: string) => {
      await openWindow(p, window);
      const row = p.getByTestId(testId);
      await row.waitFor();
      return (await row.locator("td").allTextContents()).map((t) => t.trim()).filter((t) => t !== "");
    };
    expect(await total("valuation_basis", "basis-total")).toEqual(["Total", "2", "341,000.00"]);
    expect(await total("expenses", "expense-total")).toEqual(["Total", "5,000.00", "3,200.00", "1,800.00"]);
    // One draft application: the totals are its own figures.
    const log = await total("payment_log", "status-total");
    const row = (await p.locator('[data-testid="payment-status"] tbody tr').first().locator("td").allTextContents()).slice(2, 5);
    expect(log).toEqual(["Total", ...row.map((t) => t || "0.00")]);
    expect(await total("ps_sums", "sum-total")).toContain("1,000.00");
    await snap(p, "layout-ps-statement");
  });
});
