// Time distribution and cash flow against the real back end: a bill spread by
// an S-curve is complete, one month typed over makes it incomplete until it
// is typed back, and the cash flow forecasts from the spread; both windows
// draw their chart.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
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
} from "./harness";

let server: Server;
let browser: Browser;
let admin: { username: string; password: string };
let projectId = 0;

const ok = <T>(name: string, args: unknown = {}) => callOk<T>(server, name, args);

beforeAll(async () => {
  ({ server, admin, projectId } = await startWithProject("RUH-36", "Olaya Tower"));
  await addBillWithItem(server, projectId, { no: "1", name: "Substructure" }, { ref: "1.1", description: "Excavation", unit: "m3", qty: "100", rate: "40" });
  await addBillWithItem(server, projectId, { no: "2", name: "Finishes" }, { ref: "2.1", description: "Paint", unit: "m2", qty: "10", rate: "5" });
  // The contract runs from January to April 2025, the months a shape proposes.
  const terms = await ok<Record<string, unknown>>("get_terms", { projectId });
  await ok("update_terms", {
    projectId,
    version: await ok<number>("project_version_of", { projectId }),
    terms: { ...terms, start: "2025-01-06", completion: "2025-04-30" },
  });
  browser = await signOutToBrowser(server);
});
afterAll(() => stopAll(browser, server));

const page = () => browser.page;

describe("time distribution", () => {
  it("spreads a bill by an S-curve, follows a typed month and forecasts the cash flow", async () => {
    const p = page();
    await enterShell(p, server, admin);
    await openProject(p, "RUH-36");

    await openWindow(p, "time_distribution");
    const bill = p.locator('tr[data-row="1 Substructure"]');
    await bill.click();
    await p.getByRole("button", { name: "Shape…" }).click();
    const d = p.getByTestId("shape-dialog");
    await d.getByLabel("Shape").selectOption("s");
    await expect.poll(() => d.getByLabel("From").inputValue()).toBe("2025-01");
    expect(await d.getByLabel("To").inputValue()).toBe("2025-04");
    await d.getByLabel("To").press("Enter");
    await expect.poll(() => d.count()).toBe(0);
    await expect.poll(() => bill.getByTestId("row-total").textContent()).toBe("100");
    expect(await bill.getAttribute("data-ok")).toBe("true");
    expect(await p.getByTestId("planned-row").locator("td").nth(2).textContent()).toBe("625.00");
    await expect.poll(() => p.getByTestId("timedist-chart").locator("svg").count()).toBeGreaterThan(0);
    await snap(p, "36-time-distribution");

    const january = bill.getByLabel("1 Substructure 2025-01");
    expect(await january.inputValue()).toBe("15.625");
    await january.fill("10");
    await january.press("Enter");
    await expect.poll(() => bill.getAttribute("data-ok")).toBe("false");
    expect(await bill.getByTestId("row-total").textContent()).toBe("94.375");
    await january.fill("15.625");
    await january.press("Enter");
    await expect.poll(() => bill.getAttribute("data-ok")).toBe("true");

    // A figure the back end refuses stays in its cell, which keeps the focus;
    // Esc puts the stored one back.
    await january.fill("lots");
    await january.press("Tab");
    await expect.poll(() => p.getByTestId("window-error").count()).toBe(1);
    expect(await january.inputValue()).toBe("lots");
    await expect.poll(() => january.evaluate((el) => el === document.activeElement)).toBe(true);
    expect(await bill.getByTestId("row-total").textContent()).toBe("100");
    await january.press("Escape");
    expect(await january.inputValue()).toBe("15.625");

    // Each month cell says it holds a percentage; a bill not spread has no mark.
    expect(await bill.locator("td[data-month='2025-01'] .td-pct").textContent()).toBe("%");
    expect(await bill.getByTestId("row-ok").textContent()).toBe("✓");
    expect(await p.locator('tr[data-row="2 Finishes"]').getByTestId("row-ok").textContent()).toBe("—");

    await openWindow(p, "cash_flow");
    await expect.poll(() => p.locator("[data-testid=cashflow-grid] tbody tr").count()).toBe(8);
    expect(await p.locator('tr[data-month="2025-01"] td[data-col="gross"]').textContent()).toBe("625.00");
    await expect.poll(() => p.getByTestId("cashflow-chart").locator("svg").count()).toBeGreaterThan(0);
    await snap(p, "36-cash-flow");
  });
});
