// Earned value and the schedule health check against the real back end: a
// project with a spread bill, a certified past certificate and an imported
// schedule; the curves window shows the figures and stores a month, which
// then carries its mark; the health check grades the schedule beside the QS
// metrics.
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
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

const FIXTURE = resolve(dirname(fileURLToPath(import.meta.url)), "..", "..", "tests", "fixtures", "schedule", "tower.xer");

let server: Server;
let browser: Browser;
let admin: { username: string; password: string };

const ok = <T>(name: string, args: unknown = {}) => callOk<T>(server, name, args);

beforeAll(async () => {
  let projectId: number;
  ({ server, admin, projectId } = await startWithProject("RUH-37", "Olaya Tower"));
  const { billId } = await addBillWithItem(
    server,
    projectId,
    { no: "1", name: "Substructure" },
    { ref: "1.1", description: "Excavation", unit: "m3", qty: "100", rate: "100" },
  );
  const version = () => ok<number>("project_version_of", { projectId });
  await ok("set_distribution", {
    projectId,
    version: await version(),
    target: { billId },
    pct: [
      ["2024-01", "10"],
      ["2024-02", "15"],
    ],
  });
  const hist = { wd: "2000", vo: "0", claims: "0", mos: "0", gross: "2000", ret: "0", adv: "0", ded: "0", net: null, vat: null };
  await ok("add_history_period", {
    projectId,
    version: await version(),
    cutoff: "2024-02-29",
    status: "certified",
    certifiedAt: "2024-03-05",
    ipcRef: "IPC-1",
    hist,
  });
  await ok("start_xer_import", { projectId, path: FIXTURE });
  // The import runs as a job; the schedule is listed once it has been stored.
  for (let i = 0; i < 200 && (await ok<unknown[]>("list_schedules", { projectId })).length === 0; i++) await new Promise((r) => setTimeout(r, 100));
  browser = await signOutToBrowser(server);
});
afterAll(() => stopAll(browser, server));

const page = () => browser.page;

describe("earned value and schedule health", () => {
  it("shows the figures, stores a month and grades the schedule", async () => {
    const p = page();
    await enterShell(p, server, admin);
    await openProject(p, "RUH-37");

    await openWindow(p, "curves");
    const february = p.locator('[data-testid="ev-grid"] tr[data-month="2024-02"]');
    await expect.poll(() => february.locator("td").nth(1).textContent()).toBe("2,500.00");
    expect(await february.locator("td").nth(2).textContent()).toBe("2,000.00");
    expect(await february.locator("td").nth(5).textContent()).toBe("0.8");
    expect(await p.getByTestId("ev-bac").textContent()).toBe("10,000.00");
    await expect.poll(() => p.getByTestId("curves-chart").locator("svg").count()).toBeGreaterThan(0);
    expect(await february.getByTestId("row-stored").textContent()).toBe("");

    await p.getByRole("button", { name: "Store period performance…" }).click();
    const d = p.getByTestId("store-dialog");
    await d.getByLabel("Month").selectOption("2024-02");
    await d.getByRole("button", { name: "Store" }).click();
    await expect.poll(() => d.count()).toBe(0);
    await expect.poll(() => february.getByTestId("row-stored").textContent()).toBe("✓");
    await snap(p, "37-earned-value");

    await openWindow(p, "health_check");
    await expect.poll(() => p.locator('[data-testid="health-checks"] tbody tr').count()).toBe(14);
    expect(await p.getByTestId("health-passed").textContent()).toMatch(/^Passed \d+ of 14$/);
    expect(await p.getByTestId("items-not-linked").textContent()).toBe("1 of 1");
    // Labels, not codes or a pass that means nothing: the informing check says
    // so, and an index counts nothing.
    const check = (key: string) => p.locator(`[data-check="${key}"]`);
    expect(await check("resources").getByTestId("check-result").textContent()).toBe("Info");
    expect(await check("cpli").locator("td").nth(1).textContent()).toBe("—");
    expect(await check("cpli").locator("td").nth(2).textContent()).toBe("—");
    expect(await p.getByLabel("Schedule version").locator("option").count()).toBe(2);
    await snap(p, "37-health-check");
  });
});
