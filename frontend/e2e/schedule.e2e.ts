// Schedule import (XER) against the real back end: an administrator imports a
// schedule file twice, moves the baseline, maps two bills to WBS nodes and
// sees their mapped cost, then deletes the older version.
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
} from "./harness";

const FIXTURE = resolve(dirname(fileURLToPath(import.meta.url)), "..", "..", "tests", "fixtures", "schedule", "tower.xer");

let server: Server;
let browser: Browser;
let admin: { username: string; password: string };

const ok = <T>(name: string, args: unknown = {}) => callOk<T>(server, name, args);

beforeAll(async () => {
  let projectId: number;
  ({ server, admin, projectId } = await startWithProject("RUH-12", "Tower A"));
  let version = (await ok<{ version: number }>("load_boq", { projectId })).version;
  for (const [no, name] of [
    ["1", "Substructure and frame"],
    ["2", "External works"],
  ]) {
    const bill = { no, name, kind: "measured", pay: null, methodOfMeasurement: "", notes: "", rule: null };
    version = (await ok<{ version: number }>("create_bill", { projectId, version, bill })).version;
  }
  browser = await signOutToBrowser(server);
});
afterAll(() => stopAll(browser, server));

const page = () => browser.page;
const versionRow = (v: number) => page().locator(`[data-testid="schedule-list"] tr[data-version="${v}"]`);
const mapBill = (no: string) => page().locator(`[data-testid="map-bills"] tr[data-bill="${no}"]`);

async function importFixture() {
  const p = page();
  await p.getByRole("button", { name: "Import XER…" }).click();
  await answerFileDialog(p, FIXTURE, "Import");
  await expect.poll(() => p.getByTestId("import-job").getAttribute("data-status")).toBe("done");
}

describe("schedule import", () => {
  it("imports, moves the baseline, maps two bills and deletes a version", async () => {
    const p = page();
    await enterShell(p, server, admin);
    await openProject(p, "RUH-12");
    await openWindow(p, "schedule_import");
    await p.getByTestId("schedule-window").waitFor();

    await importFixture();
    await versionRow(1).waitFor();
    expect(await versionRow(1).getByTestId("baseline-mark").textContent()).toBe("Baseline");
    expect(await versionRow(1).locator("td.num.mono").textContent()).toBe("3,930.00");
    await importFixture();
    await versionRow(2).waitFor();

    await versionRow(2).click();
    await p.getByRole("button", { name: "Set as baseline" }).click();
    await expect.poll(() => versionRow(2).getByTestId("baseline-mark").textContent()).toBe("Baseline");
    expect(await versionRow(1).getByTestId("baseline-mark").textContent()).toBe("");

    await mapBill("1").click();
    await p.getByTestId("map-options").getByLabel("T Tower").check();
    await mapBill("2").click();
    await p.getByTestId("map-options").getByLabel("X Loose").check();
    await p.getByRole("button", { name: "Save mapping" }).click();
    await expect.poll(() => mapBill("1").getByTestId("mapped-cost").textContent()).toBe("3,819.99");
    expect(await mapBill("2").getByTestId("mapped-cost").textContent()).toBe("40.00");
    await snap(p, "schedule-mapping");

    await versionRow(1).click();
    await p.getByRole("button", { name: "Delete version" }).click();
    await p.getByTestId("confirm-dialog").getByRole("button", { name: "Delete version" }).click();
    await expect.poll(() => versionRow(1).count()).toBe(0);
    expect(await versionRow(2).count()).toBe(1);
  });

  it("names two bills sharing a WBS node, and asks before a switch of the mapping clears the bills", async () => {
    const p = page();
    const options = p.getByTestId("map-options");
    const keys = (no: string) => mapBill(no).locator("td").nth(2).textContent();
    // Substructure lies under Tower, which bill 1 holds.
    await mapBill("2").click();
    await options.getByLabel("S Substructure").check();
    const overlaps = p.getByTestId("mapping-overlaps");
    await expect.poll(() => overlaps.textContent()).toContain('"S Substructure" of bill 2 (External works) lies under "T Tower" of bill 1 (Substructure and frame)');
    await options.getByLabel("S Substructure").uncheck();
    await expect.poll(() => overlaps.count()).toBe(0);
    expect(await p.getByTestId("cost-note").isVisible()).toBe(true);

    // Cancel keeps every bill's keys; the switch clears them, the saved mapping stays.
    const mapBy = p.getByTestId("mapping").locator(".sch-map-bar select").first();
    await mapBy.selectOption("code");
    const ask = p.getByTestId("confirm-dialog");
    await expect.poll(() => ask.textContent()).toContain("bill 1 (Substructure and frame), bill 2 (External works)");
    await ask.getByRole("button", { name: "Cancel" }).click();
    expect(await mapBy.inputValue()).toBe("wbs");
    expect([await keys("1"), await keys("2")]).toEqual(["1", "1"]);
    await mapBy.selectOption("code");
    await ask.getByRole("button", { name: "Clear and switch" }).click();
    await expect.poll(() => mapBy.inputValue()).toBe("code");
    expect([await keys("1"), await keys("2")]).toEqual(["0", "0"]);
    expect(await mapBill("1").getByTestId("mapped-cost").textContent()).toBe("3,819.99");
    await snap(p, "schedule-mapping-switch");
  });
});
