// The rate-analysis window against the real back end: the four-line example
// entered by keyboard (rate 108.92), a line saved as its cell is left, copied
// as version 2 and adopted into the
// BoQ, then taken back by one undo in the BOQ workspace; and a productivity
// entry added and removed.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { type Browser, callOk, enterShell, openProject, openWindow, type Server, signOutToBrowser, snap, startWithProject, stopAll } from "./harness";

let server: Server;
let browser: Browser;
let admin: { username: string; password: string };
let projectId = 0;

const ok = <T>(name: string, args: unknown = {}) => callOk<T>(server, name, args);
const itemRate = async () => (await ok<{ items: { ref: string; rate: string }[] }>("load_boq", { projectId })).items.find((i) => i.ref === "A1")?.rate;

beforeAll(async () => {
  ({ server, admin, projectId } = await startWithProject("RA-01", "Clinic extension"));
  await ok("append_boq_rows", {
    projectId,
    version: await ok<number>("project_version_of", { projectId }),
    rows: [{ billNo: "1", ref: "A1", description: "Blockwork 200 mm", unit: "m2", qty: "100", rate: "125", remarks: "", isSubItem: false, isSummary: false }],
  });
  browser = await signOutToBrowser(server);
});
afterAll(() => stopAll(browser, server));

const page = () => browser.page;
const figure = (key: string) => page().locator(`[data-testid="build-up"] tr[data-figure="${key}"] td`).nth(1).textContent();

async function enterLine(kind: string, qty: string, productivity: string, rate: string, waste: string) {
  const p = page();
  const saved = await p.locator('tr[data-line]:not([data-line="new"])').count();
  const row = p.locator('tr[data-line="new"]');
  await row.getByLabel("Kind").selectOption(kind);
  await row.getByLabel("Quantity").fill(qty);
  await row.getByLabel("Productivity").fill(productivity);
  await row.getByLabel("Rate").fill(rate);
  await row.getByLabel("Waste %").fill(waste);
  await row.getByLabel("Waste %").press("Enter");
  await expect.poll(() => p.locator('tr[data-line]:not([data-line="new"])').count()).toBe(saved + 1);
}

describe("rate analysis", () => {
  it("builds up the example, copies it as version 2, adopts it and undoes the adoption in the BoQ", async () => {
    const p = page();
    await enterShell(p, server, admin);
    await openProject(p, "RA-01");
    await openWindow(p, "rate_analysis");

    await p.getByRole("button", { name: "New analysis…" }).click();
    await p.getByTestId("new-analysis-dialog").getByRole("button", { name: "Create" }).click();
    await p.getByTestId("analysis-detail").waitFor();

    await enterLine("labour", "1", "18", "450", "");
    await enterLine("plant", "1", "40", "900", "");
    await enterLine("material", "0.105", "", "320", "2.5");
    await enterLine("subcontract", "1", "", "12.75", "");
    const header = p.getByRole("form", { name: "Analysis header" });
    await header.getByLabel("Title").fill("Blockwork gang");
    await header.getByLabel("Markup %").fill("15");
    await header.getByLabel("Markup %").press("Enter");
    await expect.poll(() => figure("rate")).toBe("108.92");
    expect(await figure("direct")).toBe("94.71");
    expect(await figure("markup")).toBe("14.21");
    expect(await p.getByTestId("line-cost").allTextContents()).toEqual(["25.02", "22.50", "34.44", "12.75"]);
    await snap(p, "rate-analysis-01-example");

    // A line's rate is saved when its cell is left, as in the BoQ grid: by
    // Tab, and by the click on "Save header", which saves after it.
    const sub = p.locator('tr[data-line]:not([data-line="new"])').nth(3).getByLabel("Rate");
    await sub.fill("13.75");
    await sub.press("Tab");
    await expect.poll(() => figure("direct")).toBe("95.71");
    await sub.fill("12.75");
    await header.getByRole("button", { name: "Save header" }).click();
    await expect.poll(() => figure("direct")).toBe("94.71");
    expect(await p.getByTestId("conflict-notice").count()).toBe(0);

    await p.getByRole("button", { name: "New analysis…" }).click();
    const d = p.getByTestId("new-analysis-dialog");
    await d.getByLabel("Copy from").selectOption({ label: "A1 v1 — Blockwork gang" });
    await d.getByRole("button", { name: "Create" }).click();
    await p.locator('tr[data-analysis="A1 v2"][aria-selected="true"]').waitFor();
    await expect.poll(() => figure("rate")).toBe("108.92");

    await p.getByRole("button", { name: "Adopt rate" }).click();
    const adopt = p.getByTestId("adopt-dialog");
    expect(await adopt.textContent()).toContain("replacing its BoQ rate 125");
    await adopt.getByRole("button", { name: "Adopt rate" }).click();
    await expect.poll(() => p.locator('tr[data-analysis="A1 v2"] [data-testid="boq-rate"]').textContent()).toBe("108.92");
    expect(await itemRate()).toBe("108.92");
    await snap(p, "rate-analysis-02-adopted");

    await openWindow(p, "boq");
    await p.getByTestId("boq-grid").waitFor();
    await p.getByRole("button", { name: "Undo" }).click();
    await expect.poll(itemRate).toBe("125");
  });

  it("adds and removes a productivity entry", async () => {
    const p = page();
    await openWindow(p, "rate_analysis");
    await p.getByRole("tab", { name: "Productivity library" }).click();
    await p.getByRole("button", { name: "New entry" }).click();
    const d = p.getByTestId("productivity-dialog");
    await d.getByLabel("Activity").fill("  Blockwork 200 mm ");
    await d.getByLabel("Resource").fill("Mason + 2 labourers");
    await d.getByLabel("Unit").fill("m2");
    await d.getByLabel("Output").fill("1,250.50");
    await d.getByLabel("Output").press("Enter");
    const row = p.locator('tr[data-activity="Blockwork 200 mm"]');
    await expect.poll(() => row.locator("td").nth(2).textContent()).toBe("1,250.5");
    await snap(p, "rate-analysis-03-productivity");

    await row.click();
    await p.getByRole("button", { name: "Delete entry" }).click();
    await p.getByTestId("confirm-dialog").getByRole("button", { name: "Delete entry" }).click();
    await expect.poll(() => row.count()).toBe(0);
  });
});
