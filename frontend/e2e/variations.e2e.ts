// Variations against the real back end: a VO with added work, an omission and
// a rate change is valued line by line, submitted and approved into a new "VO"
// bill that the BOQ workspace shows, reopened, and the register exported.
import { existsSync } from "node:fs";
import { join } from "node:path";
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

let server: Server;
let browser: Browser;
let admin: { username: string; password: string };
let projectId = 0;

const ok = <T>(name: string, args: unknown = {}) => callOk<T>(server, name, args);

beforeAll(async () => {
  ({ server, admin, projectId } = await startWithProject("RUH-09", "Olaya Offices"));
  const version = await ok<number>("project_version_of", { projectId });
  await ok("append_boq_rows", {
    projectId,
    version,
    rows: [
      ["A", "Kerbs", "1200", "4.5"],
      ["B", "Pipes", "350", "38"],
    ].map(([ref, description, qty, rate]) => ({ billNo: "1", ref, description, unit: "m", qty, rate, remarks: "", isSubItem: false, isSummary: false })),
  });
  browser = await signOutToBrowser(server);
});
afterAll(() => stopAll(browser, server));

const page = () => browser.page;
const voRow = () => page().locator('tr[data-vo="VO-01"]');
const toolbar = () => page().getByRole("toolbar", { name: "Variation actions" });
const lineAmounts = () => page().getByTestId("line-amount").allTextContents();

describe("variations", () => {
  it("values, approves into the BoQ, reopens and exports a VO", async () => {
    const p = page();
    await enterShell(p, server, admin);
    await openProject(p, "RUH-09");
    await openWindow(p, "variations");

    await toolbar().getByRole("button", { name: "New VO" }).click();
    const d = p.getByTestId("variation-dialog");
    expect(await d.getByLabel("Ref.").inputValue()).toBe("VO-001");
    await d.getByLabel("Ref.").fill("VO-01");
    await d.getByLabel("Title").fill("Drainage changes");
    await d.getByRole("button", { name: "Create variation" }).click();
    await voRow().waitFor();
    await voRow().click();

    const lines = p.getByTestId("vo-lines");
    const line = p.getByTestId("vo-line-dialog");
    const addLine = async (mode: string, item: string | null, description: string, qty: string, rate: string) => {
      await lines.getByRole("button", { name: "Add line" }).click();
      // The selects: the mode, then the BOQ item.
      await line.locator("select").nth(0).selectOption(mode);
      if (item) await line.locator("select").nth(1).selectOption({ label: item });
      await line.getByLabel("Description").fill(description);
      if (mode === "add") await line.getByLabel("Unit").fill("m");
      await line.getByLabel("Qty", { exact: true }).fill(qty);
      await line.getByLabel("Rate", { exact: true }).fill(rate);
      await line.getByRole("button", { name: "Add line" }).click();
      await line.waitFor({ state: "detached" });
    };
    await addLine("add", null, "New manhole", "2.5", "10");
    await addLine("omit", "A – Kerbs", "", "3", "0");
    await addLine("rate", "B – Pipes", "Deeper pipes", "10", "40");
    await expect.poll(lineAmounts).toEqual(["25.00", "-13.50", "20.00"]);
    await expect.poll(() => voRow().getByTestId("vo-amount").textContent()).toBe("31.50");
    await snap(p, "70-variation-lines");

    await toolbar().getByRole("button", { name: "Submit" }).click();
    await expect.poll(() => voRow().getByTestId("vo-status").textContent()).toBe("Pending");
    await toolbar().getByRole("button", { name: "Approve" }).click();
    const moveDialog = p.getByTestId("vo-move-dialog");
    await moveDialog.getByLabel("Date").fill("2026-03-15");
    await moveDialog.getByRole("button", { name: "Approve" }).click();
    await expect.poll(() => voRow().getByTestId("vo-status").textContent()).toBe("Approved");
    expect(await lines.getByRole("button", { name: "Add line" }).count()).toBe(0);

    await openWindow(p, "boq");
    await p.getByTestId("boq-grid").waitFor();
    await expect.poll(() => p.locator(".boq-bill").allTextContents()).toContainEqual(expect.stringContaining("VO Variations"));

    await openWindow(p, "variations");
    await voRow().click();
    await toolbar().getByRole("button", { name: "Reopen" }).click();
    await expect.poll(() => voRow().getByTestId("vo-status").textContent()).toBe("Pending");
    const items = (await ok<{ items: { variationId: number | null }[] }>("load_boq", { projectId })).items;
    expect(items.filter((i) => i.variationId !== null)).toEqual([]);

    const path = join(server.folder, "register.xlsx");
    await toolbar().getByRole("button", { name: "Export to Excel…" }).click();
    await answerFileDialog(p, path, "Export");
    await expect.poll(() => p.getByTestId("status-message").textContent()).toBe("Exported register.xlsx.");
    expect(existsSync(path)).toBe(true);
  });
});
