// Time distribution and cash flow against the real back end: a bill spread by
// an S-curve is complete, one month typed over makes it incomplete until it
// is typed back, and the cash flow forecasts from the spread; both windows
// draw their chart.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { type Browser, callOk, createProject, seedWorkspace, type Server, signIn, snap, startBrowser, startServer } from "./harness";

let server: Server;
let browser: Browser;
let admin: { username: string; password: string };
let projectId = 0;

const ok = <T>(name: string, args: unknown = {}) => callOk<T>(server, name, args);
type View = { version: number; bills: { id: number; no: string }[] };
const view = () => ok<View>("load_boq", { projectId });

beforeAll(async () => {
  server = await startServer();
  admin = await seedWorkspace(server);
  await ok("login", admin);
  projectId = await createProject(server, "RUH-36", "Olaya Tower");
  let v = await view();
  v = await ok<View>("create_bill", {
    projectId,
    version: v.version,
    bill: { no: "1", name: "Substructure", kind: "measured", pay: null, methodOfMeasurement: "", notes: "", rule: null },
  });
  const billId = v.bills.find((b) => b.no === "1")!.id;
  await ok("add_boq_item", {
    projectId,
    version: v.version,
    item: { billId, afterId: null, parentId: null, ref: "1.1", description: "Excavation", unit: "m3", qty: "100", rate: "40", isSummary: false },
  });
  await ok("logout");
  browser = await startBrowser();
});
afterAll(async () => {
  await browser?.close();
  await server?.stop();
});

const page = () => browser.page;
const openWindow = async (key: string) => {
  await page().locator(`.nav-item[data-key="${key}"]`).click();
  await expect.poll(() => page().getByTestId("active-window").getAttribute("data-key")).toBe(key);
};

describe("time distribution", () => {
  it("spreads a bill by an S-curve, follows a typed month and forecasts the cash flow", async () => {
    const p = page();
    await p.goto(server.url);
    await signIn(p, admin.username, admin.password);
    await p.getByTestId("shell").waitFor();
    await openWindow("projects");
    await p.locator('.eps-project[data-project="RUH-36"]').dblclick();
    await expect.poll(() => p.getByTestId("open-projects").textContent()).toContain("RUH-36");

    await openWindow("time_distribution");
    const bill = p.locator('tr[data-row="1 Substructure"]');
    await bill.click();
    await p.getByRole("button", { name: "Shape…" }).click();
    const d = p.getByTestId("shape-dialog");
    await d.getByLabel("Shape").selectOption("s");
    await d.getByLabel("From").fill("2025-01");
    await d.getByLabel("To").fill("2025-04");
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

    await openWindow("cash_flow");
    await expect.poll(() => p.locator("[data-testid=cashflow-grid] tbody tr").count()).toBe(8);
    expect(await p.locator('tr[data-month="2025-01"] td[data-col="gross"]').textContent()).toBe("625.00");
    await expect.poll(() => p.getByTestId("cashflow-chart").locator("svg").count()).toBeGreaterThan(0);
    await snap(p, "36-cash-flow");
  });
});
