// Taking over a running project against the real back end: the template is
// downloaded, imported into the project (one row of each sheet, the sample
// cost naming a BOQ item the project lacks), imported again (nothing new, no
// findings), and a faulty workbook lists its findings by row.
import { existsSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  answerFileDialog,
  type Browser,
  enterShell,
  openWindow,
  type Server,
  signOutToBrowser,
  snap,
  startWithProject,
  stopAll,
  toolbarAction,
  writeSheetWorkbook,
} from "./harness";

let server: Server;
let browser: Browser;
let admin: { username: string; password: string };

beforeAll(async () => {
  ({ server, admin } = await startWithProject("TKO-01", "Takeover Tower"));
  browser = await signOutToBrowser(server);
});
afterAll(() => stopAll(browser, server));

describe("takeover", () => {
  it("downloads the template, imports it twice and lists a faulty workbook's findings", async () => {
    const p = browser.page;
    await enterShell(p, server, admin);
    await openWindow(p, "takeover");
    const win = p.getByTestId("takeover-window");
    await expect.poll(() => win.getByLabel("Project").locator("option:checked").textContent()).toBe("TKO-01 — Takeover Tower");
    await win.getByText("No workbook has been imported into this project.").waitFor();

    const template = join(server.folder, "takeover.xlsx");
    await toolbarAction(p, "Takeover actions", "Download template…");
    await answerFileDialog(p, template, "Save");
    await expect.poll(() => existsSync(template)).toBe(true);

    const counts = () => win.getByTestId("takeover-counts").locator("dd").allTextContents();
    await toolbarAction(p, "Takeover actions", "Import workbook…");
    await answerFileDialog(p, template, "Import");
    await expect.poll(counts).toEqual(["1", "1", "1", "1", "1"]);
    await win.getByText('There is no BOQ item "1.1"; the cost was imported without one.').waitFor();

    await toolbarAction(p, "Takeover actions", "Import workbook…");
    await answerFileDialog(p, template, "Import");
    await expect.poll(counts).toEqual(["0", "0", "0", "0", "0"]);
    await win.getByText("No findings.").waitFor();

    const faulty = join(server.folder, "faulty.xlsx");
    writeSheetWorkbook(
      faulty,
      [
        ["Date", "Description", "Amount"],
        ["soon", "Undated", "10"],
        ["2026-01-20", "Bad amount", "lots"],
      ],
      "Cost report",
    );
    await toolbarAction(p, "Takeover actions", "Import workbook…");
    await answerFileDialog(p, faulty, "Import");
    const rows = win.getByTestId("findings-table").locator("tbody tr");
    await expect.poll(() => rows.count()).toBe(2);
    expect(await rows.nth(0).locator("td").allTextContents()).toEqual([
      "Warning",
      "Cost report, row 2",
      "The date is not a date.",
      "Correct the row and import again; rows already imported are not duplicated.",
    ]);
    expect(await rows.nth(1).locator("td").nth(1).textContent()).toBe("Cost report, row 3");
    await snap(p, "takeover-01-findings");
  });
});
