// Project from documents against the real back end: a contract PDF and a BOQ
// workbook made here, chosen and kept over a visit to another window, start a
// new project; the window follows the job and
// shows the reading report, opens the project and shows its latest report;
// a viewer-edition user gets no Start.
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  addViewerMember,
  answerFileDialog,
  type Browser,
  chooseMenu,
  enterShell,
  openWindow,
  type Server,
  signInFirstTime,
  signOutToBrowser,
  snap,
  startWithProject,
  stopAll,
  textPdf,
  toolbarAction,
  writeSheetWorkbook,
} from "./harness";

let server: Server;
let browser: Browser;
let admin: { username: string; password: string };

beforeAll(async () => {
  let projectId: number;
  ({ server, admin, projectId } = await startWithProject("OLD-01", "Existing project"));
  await addViewerMember(server, projectId);
  writeFileSync(
    join(server.folder, "contract.pdf"),
    textPdf([{ lines: ["Commencement Date: 01/03/2024", "Time for Completion: 12 months", "Retention: 5%", "Contract Price: SAR 4,000.00"] }]),
  );
  writeSheetWorkbook(
    join(server.folder, "boq.xlsx"),
    [
      ["Item", "Description", "Unit", "Qty", "Rate", "Amount"],
      ["1.1", "Excavation", "m3", "100", "12.50", "1250.00"],
      ["1.2", "Backfill", "m3", "50", "8.00", "400.00"],
    ],
    "Bill 1 Earthworks",
  );
  writeFileSync(join(server.folder, "plan.xer"), "ERMHDR\t19.12\n");
  browser = await signOutToBrowser(server);
});
afterAll(() => stopAll(browser, server));

const page = () => browser.page;

async function choose(document: string, file: string) {
  await page().getByTestId(`document-${document}`).getByRole("button", { name: "Choose…" }).click();
  await answerFileDialog(page(), join(server.folder, file), "Choose");
}

describe("project from documents", () => {
  it("starts a project from a contract and a workbook and shows its reading report", async () => {
    const p = page();
    await enterShell(p, server, admin);
    await openWindow(p, "project_from_documents");
    const w = p.getByTestId("documents-window");
    await w.getByLabel("Code", { exact: true }).fill("DOC-01");
    await w.getByLabel("Name", { exact: true }).fill("Riyadh depot");
    await w.getByLabel("Client", { exact: true }).fill("Ministry");
    await choose("contract", "contract.pdf");
    await choose("boq", "boq.xlsx");
    await choose("xer", "plan.xer");
    await w.getByTestId("document-xer").getByRole("button", { name: "Clear" }).click();
    expect(await w.getByTestId("document-xer").textContent()).toContain("Not chosen");
    // What was typed and chosen outlives a visit to another window.
    await openWindow(p, "projects");
    await openWindow(p, "project_from_documents");
    expect([await w.getByLabel("Code", { exact: true }).inputValue(), await w.getByLabel("Client", { exact: true }).inputValue()]).toEqual(["DOC-01", "Ministry"]);
    expect(await w.getByTestId("document-contract").textContent()).toContain("contract.pdf");

    await toolbarAction(p, "Project from documents actions", "Start");
    await expect.poll(() => w.getByTestId("documents-job").getAttribute("data-status")).toBe("done");
    const outcome = w.getByTestId("documents-outcome");
    await expect.poll(() => outcome.getByTestId("report-counts").textContent()).toBe("2 BOQ rows imported · 0 activities");
    expect(await outcome.getByTestId("report-stored").textContent()).toMatch(/^Stored \d{4}-\d\d-\d\d \d\d:\d\d$/);
    expect(await outcome.getByTestId("particulars-table").locator("tbody tr").allTextContents()).toEqual([
      "Retention51✓",
      "Time for completion3601✓",
      "Commencement date2024-03-011✓",
      "Contract price4000.001",
    ]);
    expect(await outcome.getByTestId("particulars-table").locator("tbody tr").first().getAttribute("title")).toBe("Retention: 5%");
    expect(await outcome.getByTestId("reconciliation-table").locator("tbody tr").allTextContents()).toEqual(["1 Bill 1 Earthworks1,650.00—1,650.00"]);
    expect(await outcome.getByTestId("findings-table").locator("tbody tr").allTextContents()).toEqual([
      "SeriousContract & BOQThe contract price 4000.00 (page 1) differs from the BOQ total 1650.00 by 2350.00.The contract prevails (rule 5): check the BOQ for missing or mispriced items.",
    ]);
    await snap(p, "documents-01-report");

    await toolbarAction(p, "Project from documents actions", "Open the project");
    await p.getByTestId("open-projects").filter({ hasText: "DOC-01" }).waitFor();
    await w.getByRole("tab", { name: "Latest report" }).click();
    await expect.poll(() => w.getByTestId("latest-report").getByTestId("report-counts").textContent()).toBe("2 BOQ rows imported · 0 activities");
  });

  it("offers a viewer-edition user no Start", async () => {
    const p = page();
    await chooseMenu(p, "File", "Sign out");
    await signInFirstTime(p, "vera", "temporary pw 1", "viewer only 26");
    await openWindow(p, "project_from_documents");
    const bar = p.getByRole("toolbar", { name: "Project from documents actions" });
    expect(await bar.getByRole("button", { name: "Start", exact: true }).count()).toBe(0);
    expect(await p.getByTestId("document-contract").getByRole("button", { name: "Choose…" }).isDisabled()).toBe(true);
  });
});
