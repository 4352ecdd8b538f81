// The engineering services bill against the real back end: the default
// stages, the fee, two deliverables whose progress moves with the cut-off,
// the stage items built into the BoQ, and a fee schedule imported from a
// workbook.
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  answerFileDialog,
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

const FIXTURE = resolve(dirname(fileURLToPath(import.meta.url)), "..", "..", "tests", "fixtures", "engineering", "fee-schedule.xlsx");

let server: Server;
let browser: Browser;
let admin: { username: string; password: string };
let projectId = 0;

beforeAll(async () => {
  ({ server, admin, projectId } = await startWithProject("RUH-28", "Engineering Centre"));
  browser = await signOutToBrowser(server);
});
afterAll(() => stopAll(browser, server));

const page = () => browser.page;
const stageRow = (name: string) => page().locator(`tr[data-stage="${name}"]`);

async function addDeliverable(stage: string, name: string, submitted: string) {
  const p = page();
  await stageRow(stage).click();
  await toolbarAction(p, "Engineering bill actions", "New deliverable");
  const d = p.getByTestId("deliverable-dialog");
  await d.getByLabel("Name").fill(name);
  await d.getByLabel("Submitted").fill(submitted);
  await d.getByLabel("Name").press("Enter");
  await expect.poll(() => d.count()).toBe(0);
  await expect.poll(() => p.locator(`tr[data-deliverable="${name}"]`).count()).toBe(1);
}

describe("engineering services bill", () => {
  it("sets up the stages, follows the cut-off, builds the BoQ items and imports a fee schedule", async () => {
    const p = page();
    await enterShell(p, server, admin);
    await openProject(p, "RUH-28");

    await openWindow(p, "engineering_bill");
    await toolbarAction(p, "Engineering bill actions", "Default stages");
    await expect.poll(() => p.locator("tr[data-stage]").count()).toBe(6);
    expect(await p.getByRole("button", { name: "Default stages" }).count()).toBe(0);

    const settings = p.getByRole("form", { name: "Engineering settings" });
    await settings.getByLabel("Fee").fill("200000");
    await settings.getByLabel("Fee").press("Enter");
    await expect.poll(() => p.getByTestId("stage-totals").textContent()).toContain("200,000.00");

    await addDeliverable("Concept design", "Massing study", "2026-02-10");
    await addDeliverable("Concept design", "Concept report", "2026-03-10");
    const progress = () => stageRow("Concept design").getByTestId("stage-progress").textContent();
    const cutoff = p.getByLabel("Cut-off date");
    await cutoff.fill("2026-02-28");
    await expect.poll(progress).toBe("25");
    await cutoff.fill("2026-03-31");
    await expect.poll(progress).toBe("50");
    await snap(p, "80-engineering-bill");

    await toolbarAction(p, "Engineering bill actions", "Build BOQ items");
    const confirm = p.getByTestId("confirm-dialog");
    expect(await confirm.textContent()).toContain("are replaced");
    await confirm.getByRole("button", { name: "Build BOQ items" }).click();
    await expect.poll(() => confirm.count()).toBe(0);
    await expect.poll(() => stageRow("Concept design").textContent()).toContain("ENG.01");

    await openWindow(p, "boq");
    await p.getByTestId("boq-grid").waitFor();
    await expect.poll(() => p.locator(".boq-bill").allTextContents()).toContainEqual(expect.stringContaining("Engineering services"));
    await expect.poll(() => p.locator(".boq-row").allTextContents()).toContainEqual(expect.stringContaining("ENG.01"));

    // The stage's item deleted: the question counts the stage, which goes on
    // naming its item, marked.
    const built = (await callOk<{ items: { id: number; ref: string }[] }>(server, "load_boq", { projectId })).items.find((i) => i.ref === "ENG.01")!;
    await p.locator(`[data-item="${built.id}"] [data-col="description"]`).click();
    await p.keyboard.press("Delete");
    const asked = p.getByTestId("delete-items-dialog");
    await expect.poll(() => asked.getByTestId("item-links").textContent()).toBe("1 engineering stage refers to it, and will show it as deleted.");
    await asked.getByRole("button", { name: "Delete", exact: true }).click();
    await expect.poll(() => asked.count()).toBe(0);
    await openWindow(p, "engineering_bill");
    await expect.poll(() => stageRow("Concept design").locator("td.mono").allTextContents()).toContain("ENG.01 (deleted)");

    await openWindow(p, "engineering_bill");
    await toolbarAction(p, "Engineering bill actions", "Import fee schedule…");
    await answerFileDialog(p, FIXTURE, "Import");
    await expect.poll(() => p.locator("tr[data-stage]").count()).toBe(2);
    await expect.poll(() => p.locator('tr[data-deliverable="Massing report"]').count()).toBe(1);
    expect(await stageRow("Detailed design").textContent()).toContain("60,000.00");
    expect(await p.getByTestId("eng-warning").textContent()).toBe("Stage shares total 50 % (they should total 100 %).");
  });
});
