// PS statement and milestone payments against the real back end: an
// instruction above a sum's allowance marks the sum until the cut-off moves
// before it, and an unevidenced milestone is claimed in the draft application
// once the question is answered Yes.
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
  ({ server, admin, projectId } = await startWithProject("RUH-11", "Olaya Offices"));
  await addBillWithItem(
    server,
    projectId,
    { no: "PS", name: "Provisional Sums", kind: "ps" },
    { ref: "PS-1", description: "Landscaping", unit: "item", qty: "1", rate: "1000" },
  );
  await addBillWithItem(
    server,
    projectId,
    { no: "MS", name: "Milestones", kind: "milestone" },
    { ref: "MS-1", description: "Roof complete", unit: "item", qty: "1", rate: "5000" },
  );
  await ok("start_next_period", { projectId, version: await ok<number>("project_version_of", { projectId }), cutoff: "2026-01-31" });
  browser = await signOutToBrowser(server);
});
afterAll(() => stopAll(browser, server));

const page = () => browser.page;

describe("sums and milestones", () => {
  it("marks an over-instructed sum, follows the cut-off and claims a milestone after the question", async () => {
    const p = page();
    await enterShell(p, server, admin);
    await openProject(p, "RUH-11");

    await openWindow(p, "ps_sums");
    const sum = p.locator('tr[data-sum="PS-1"]');
    await sum.click();
    await p.getByRole("button", { name: "New instruction" }).click();
    const d = p.getByTestId("instruction-dialog");
    await d.getByLabel("Ref.").fill("PSI-1");
    await d.getByLabel("Date").fill("2026-01-10");
    await d.getByLabel("Description").fill("Extra planting");
    await d.getByLabel("Amount").fill("1200");
    await d.getByLabel("Amount").press("Enter");
    await expect.poll(() => d.count()).toBe(0);
    await expect.poll(() => sum.getAttribute("data-check")).toBe("true");
    expect(await sum.getByTestId("sum-balance").textContent()).toBe("-200.00");
    expect(await sum.getByTestId("sum-instructed").textContent()).toBe("1,200.00");
    await expect.poll(() => p.locator('tr[data-instruction="PSI-1"]').count()).toBe(1);
    await snap(p, "70-ps-statement");

    // Before the instruction's date nothing is instructed and nothing is marked.
    await p.getByLabel("Cut-off date").fill("2026-01-09");
    await expect.poll(() => sum.getByTestId("sum-count").textContent()).toBe("0");
    expect(await sum.getAttribute("data-check")).toBe("false");
    expect(await sum.getByTestId("sum-balance").textContent()).toBe("1,000.00");

    await openWindow(p, "milestone_payments");
    await p.getByRole("button", { name: "New milestone" }).click();
    const m = p.getByTestId("milestone-dialog");
    // The first milestone is offered its number.
    expect(await m.getByLabel("No.").inputValue()).toBe("M1");
    await m.getByLabel("Description").fill("Roof complete");
    await m.getByLabel("BOQ item").selectOption({ label: "MS-1 – Roof complete" });
    await m.getByRole("button", { name: "Add milestone" }).click();
    const row = p.locator('tr[data-milestone="M1"]');
    await row.waitFor();
    await row.click();
    await p.getByRole("button", { name: "Claim in draft IPA" }).click();
    const q = p.getByTestId("question-dialog");
    await expect.poll(() => q.textContent()).toContain("This milestone is not recorded as achieved with evidence. Claim it anyway?");
    await snap(p, "71-milestone-question");
    await q.getByRole("button", { name: "Yes" }).click();
    await expect.poll(() => row.getByTestId("milestone-claimed").textContent()).toBe("1");
    expect(await row.getByTestId("milestone-certified").textContent()).toBe("0");
  });
});
