// Cost control against the real back end: the CVR at two cut-offs, the cost
// report by bill and by cost category, thresholds saved, issues refreshed,
// assigned and closed; a viewer-edition cost controller reads only.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  addBillWithItem,
  addViewerMember,
  type Browser,
  callOk,
  chooseMenu,
  enterShell,
  openProject,
  openWindow,
  type Server,
  shellReach,
  signInFirstTime,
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

const ok = <T>(name: string, args: unknown = {}) => callOk<T>(server, name, args);
const version = () => ok<number>("project_version_of", { projectId });

beforeAll(async () => {
  ({ server, admin, projectId } = await startWithProject("CTL-01", "Corniche Towers"));
  await addViewerMember(server, projectId, { name: "Cora Cost", username: "cora", role: "cost" });
  const { itemId } = await addBillWithItem(
    server,
    projectId,
    { no: "1", name: "Earthworks" },
    { ref: "1.1", description: "Excavation", unit: "m3", qty: "10", rate: "100" },
  );
  const hist = { wd: "400", vo: "0", claims: "0", mos: "0", gross: "400", ret: "0", adv: "0", ded: "0", net: null, vat: null };
  await ok("add_history_period", {
    projectId,
    version: await version(),
    cutoff: "2026-01-31",
    status: "certified",
    certifiedAt: "2026-02-05",
    ipcRef: "IPC-1",
    hist,
  });
  const expense = { costCategory: "labour", description: "", vendor: "", docRef: "", status: "approved" };
  await ok("save_expense", { projectId, version: await version(), expense: { ...expense, itemId, date: "2026-01-15", actual: "250" } });
  await ok("save_expense", { projectId, version: await version(), expense: { ...expense, itemId: null, date: "2026-02-15", actual: "40" } });
  const row = (values: Record<string, string>, status: string) => ({ ref: "", status, values });
  await ok("save_register_row", {
    projectId,
    version: await version(),
    register: "commitments",
    row: row({ cost_code: " 1 ", committed: "600", order_date: "2026-01-10" }, "Open"),
  });
  await ok("save_register_row", { projectId, version: await version(), register: "bonds", row: row({ type: "Performance bond", expiry: "2025-01-01" }, "Active") });
  browser = await signOutToBrowser(server);
});
afterAll(() => stopAll(browser, server));

const page = () => browser.page;
const line = (grid: string, label: string) => page().locator(`[data-testid="${grid}"] tr[data-row="${label}"]`);
const figure = (grid: string, label: string, field: string) => line(grid, label).locator(`[data-field="${field}"]`).textContent();
const showCutoff = async (windowId: string, cutoff: string) => {
  const win = page().getByTestId(windowId);
  await win.getByLabel("Cut-off").fill(cutoff);
  await win.getByRole("button", { name: "Show", exact: true }).click();
};

describe("cost control", () => {
  it("reconciles cost and value at two cut-offs", async () => {
    const p = page();
    await enterShell(p, server, admin);
    await openProject(p, "CTL-01");
    await openWindow(p, "cvr");
    await expect.poll(() => p.getByTestId("cvr-source").textContent()).toContain("Value from IPC 1, cut-off 2026-01-31");
    expect(await figure("cvr-grid", "1 Earthworks", "cost")).toBe("250.00");
    expect(await figure("cvr-grid", "1 Earthworks", "finalValue")).toBe("1,000.00");
    expect(await figure("cvr-grid", "Costs not allocated to a BOQ item", "cost")).toBe("40.00");
    expect(await figure("cvr-grid", "Total", "cost")).toBe("290.00");
    await snap(p, "cost-control-01-cvr");

    await showCutoff("cvr-window", "2026-01-20");
    await expect.poll(() => p.getByTestId("cvr-source").textContent()).toContain("No certificate up to this cut-off");
    expect(await p.getByTestId("cvr-cutoff").textContent()).toBe("2026-01-20");
    expect(await line("cvr-grid", "Costs not allocated to a BOQ item").count()).toBe(0);
    expect(await figure("cvr-grid", "Total", "cost")).toBe("250.00");
    expect(await figure("cvr-grid", "Total", "margin")).toBe("-250.00");
  });

  it("reports cost by bill and by cost category", async () => {
    const p = page();
    await openWindow(p, "cost_report");
    await expect.poll(() => figure("cost-grid", "1 Earthworks", "committed")).toBe("600.00");
    expect(await figure("cost-grid", "1 Earthworks", "actual")).toBe("250.00");
    expect(await figure("cost-grid", "1 Earthworks", "forecast")).toBe("600.00");
    expect(await figure("cost-grid", "1 Earthworks", "budget")).toBe("0.00");
    expect(await figure("cost-grid", "Total", "actual")).toBe("290.00");

    await p.getByTestId("cost-report-window").getByLabel("Group").selectOption("category");
    await expect.poll(() => figure("cost-grid", "Labour", "actual")).toBe("290.00");
    expect(await figure("cost-grid", "Commitments without a matching cost code", "committed")).toBe("600.00");
    expect(await p.locator('[data-testid="cost-grid"] th').allTextContents()).toEqual(["Cost category", "Committed", "Actual", "Forecast"]);
    await snap(p, "cost-control-02-cost-report");

    await toolbarAction(p, "Cost report", "Open CVR");
    await p.locator('[data-testid="active-window"][data-key="cvr"]').waitFor();
  });

  it("saves thresholds and refreshes, assigns and closes issues", async () => {
    const p = page();
    await openWindow(p, "thresholds");
    const win = p.getByTestId("thresholds-window");
    await expect.poll(() => win.getByLabel("CPI").inputValue()).toBe("0.95");
    await win.getByLabel("CPI").fill("1.50");
    await win.getByLabel("VO age").fill("30");
    await win.getByRole("button", { name: "Save", exact: true }).click();
    await expect.poll(() => p.getByTestId("thresholds-message").textContent()).toBe("Thresholds saved.");
    expect(await ok("get_thresholds", { projectId })).toMatchObject({ cpi: "1.5", voAge: 30 });
    await win.getByLabel("CPI").fill("3");
    await win.getByRole("button", { name: "Save", exact: true }).click();
    await expect.poll(() => p.getByTestId("thresholds-error").textContent()).toBe("CPI and SPI thresholds are between 0 and 2.");
    expect(await win.getByLabel("CPI").inputValue()).toBe("3");

    await toolbarAction(p, "Issue actions", "Refresh issues");
    await expect.poll(() => p.getByTestId("thresholds-message").textContent()).toMatch(/new issue/);
    const raised = await ok<unknown[]>("list_issues", { projectId });
    expect(await p.getByTestId("thresholds-message").textContent()).toBe(`${raised.length} new issue(s).`);
    const bond = p.locator('[data-testid="issue-list"] tr[data-issue^="bonds:"]');
    await expect.poll(() => bond.locator("td").nth(2).textContent()).toMatch(/^BG-001 — Expired \d+ day\(s\) ago$/);

    await bond.dblclick();
    const dialog = p.getByTestId("issue-dialog");
    await dialog.getByLabel("Assignee").selectOption({ label: "Cora Cost" });
    await dialog.getByLabel("Note").fill("Chase the bank");
    await dialog.getByRole("button", { name: "Save" }).click();
    await expect.poll(() => bond.getByTestId("issue-status").textContent()).toBe("Assigned");
    expect(await bond.getByTestId("issue-assignee").textContent()).toBe("Cora Cost");
    await snap(p, "cost-control-03-issues");

    await bond.click();
    await p.getByTestId("issue-list").press("Enter");
    await dialog.getByLabel("Status").selectOption("closed");
    await dialog.getByRole("button", { name: "Save" }).click();
    await expect.poll(() => bond.count()).toBe(0);
    await win.getByLabel("All", { exact: true }).check();
    await expect.poll(() => bond.getByTestId("issue-status").textContent()).toBe("Closed");
  });

  it("shows a viewer-edition cost controller no write controls", async () => {
    const p = page();
    await chooseMenu(p, "File", "Sign out");
    await signInFirstTime(p, "cora", "temporary pw 1", "cost viewer 26");
    // The cost controller's windows and menus; its role opens no Reports.
    expect(await shellReach(p)).toEqual({
      windows: ["projects", "boq", "expenses", "payment_applications", "dashboard", "cvr", "curves", "cost_report", "thresholds", "role_checklist", "user_guide"],
      tools: ["AI assistant settings…"],
      reports: null,
    });
    await openProject(p, "CTL-01");
    await openWindow(p, "thresholds");
    const win = p.getByTestId("thresholds-window");
    await expect.poll(() => win.getByLabel("CPI").inputValue()).toBe("1.5");
    expect(await win.getByRole("button", { name: "Save", exact: true }).count()).toBe(0);
    expect(await p.getByRole("toolbar", { name: "Issue actions" }).getByRole("button").allTextContents()).not.toContain("Refresh issues");
    await win.getByLabel("All", { exact: true }).check();
    const issues = await ok<unknown[]>("list_issues", { projectId });
    await expect.poll(() => p.locator('[data-testid="issue-list"] tbody tr').count()).toBe(issues.length);
    await p.locator('[data-testid="issue-list"] tbody tr').first().dblclick();
    expect(await p.getByTestId("issue-dialog").count()).toBe(0);

    // A new workspace's cost controller reads the payment applications, so
    // the CVR opens for it.
    await openWindow(p, "cvr");
    await expect.poll(() => figure("cvr-grid", "1 Earthworks", "cost")).toBe("250.00");
    await openWindow(p, "cost_report");
    await expect.poll(() => figure("cost-grid", "1 Earthworks", "actual")).toBe("250.00");
  });
});
