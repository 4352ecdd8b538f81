// A subcontractor's application checked in the Subcontractors window against
// the real back end: the administrator picks a small workbook, reads the
// report's totals, then pushes the subcontract's certified quantity into the
// draft payment application and reads the number of items updated.
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  addBillWithItem,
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
  writeSheetWorkbook,
} from "./harness";

let server: Server;
let browser: Browser;
let admin: { username: string; password: string };
let projectId = 0;
let itemId = 0;
let periodId = 0;

const ok = <T>(name: string, args: unknown = {}) => callOk<T>(server, name, args);
const version = () => ok<number>("project_version_of", { projectId });

beforeAll(async () => {
  ({ server, admin, projectId } = await startWithProject("RUH-12", "Olaya Offices"));
  ({ itemId } = await addBillWithItem(
    server,
    projectId,
    { no: "1", name: "Masonry" },
    { ref: "4.1", description: "Blockwork", unit: "m2", qty: "200", rate: "60" },
  ));
  const subcontractorId = await ok<number>("save_subcontractor", {
    subcontractor: { id: null, name: "Najd Masonry", trade: "Masonry", contact: "", phone: "", email: "", crNo: "", vatNo: "", rating: 0, notes: "" },
  });
  const sc = await ok<number>("save_subcontract", {
    projectId,
    version: await version(),
    subcontract: {
      id: null,
      subcontractorId,
      ref: "SC-010",
      package: "Blockwork",
      value: null,
      retentionPct: "0",
      retentionLimitPct: "0",
      advancePct: "0",
      recoveryPct: "0",
      vatPct: "0",
      payDays: 30,
      mosPct: "0",
      status: "active",
    },
  });
  await ok("save_sc_line", {
    subcontractId: sc,
    version: await version(),
    line: { id: null, boqItemId: itemId, subItemCode: "A1", description: "Blockwork", unit: "m2", qty: "100", rate: "50", splitPct: null, splitQty: null },
  });
  const lineId = (await ok<{ lines: { id: number }[] }>("get_subcontract", { id: sc })).lines[0].id;
  const cert = await ok<number>("start_sc_cert", { subcontractId: sc, version: await version(), cutoff: "2025-03-31" });
  await ok("set_sc_cert_quantities", { id: cert, version: await version(), edits: [{ lineId, qtyCum: "30" }] });
  periodId = await ok<number>("start_next_period", { projectId, version: await version(), cutoff: "2025-03-31" });
  browser = await signOutToBrowser(server);
});
afterAll(() => stopAll(browser, server));

const page = () => browser.page;

describe("verifying a subcontractor's application", () => {
  it("verifies a workbook and pushes the certified quantity", async () => {
    const p = page();
    await enterShell(p, server, admin);
    await openProject(p, "RUH-12");
    await openWindow(p, "subcontractors");
    await p.locator('tr[data-subcontract="SC-010"]').click();

    const file = join(server.folder, "application.xlsx");
    writeSheetWorkbook(file, [
      ["Najd Masonry - Application 3"],
      ["Item", "Description", "Unit rate", "Qty this period", "Qty to date"],
      ["A1", "", "55", "20", "120"],
      ["X9", "Extra scaffold", "10", "5", "5"],
      ["TOTAL carried forward", "", "", "", "125"],
    ]);
    await p.getByRole("button", { name: "Verify application" }).click();
    await answerFileDialog(p, file, "Verify");
    const d = p.getByTestId("verify-dialog");
    await d.getByLabel("Cut-off (blank for today)").fill("2025-03-31");
    await d.getByRole("button", { name: "Verify", exact: true }).click();
    const total = (key: string) => d.locator(`[data-total="${key}"]`).textContent();
    await expect.poll(() => total("claimed")).toBe("6,650.00");
    expect(await total("verified")).toBe("5,000.00");
    expect(await total("totalAtRisk")).toBe("1,650.00");
    expect(await total("findings")).toBe("3");
    expect(await d.locator('tr[data-reference="X9"]').textContent()).toContain("Not in the subcontract");
    await snap(p, "sc-verify-report");
    await d.getByRole("button", { name: "Close" }).click();

    await p.getByRole("button", { name: "Push to payment application" }).click();
    await p.getByTestId("push-dialog").getByRole("button", { name: "Push" }).click();
    await expect.poll(() => p.getByTestId("push-done").textContent()).toBe("1 BOQ item updated in the draft payment application.");
    const view = await ok<{ items: { itemId: number; sub: string }[] }>("get_period", { periodId });
    expect(view.items.find((i) => i.itemId === itemId)?.sub).toBe("30");
  });
});
