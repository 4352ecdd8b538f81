// Project files against the real back end: a project exported through the
// File menu, opened again as a new project, merged back with a conflict
// ticked to take the file's copy, and copied in Projects (EPS).
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  addBillWithItem,
  answerFileDialog,
  type Browser,
  callOk,
  chooseMenu,
  enterShell,
  openWindow,
  type ProjectStart,
  signOutToBrowser,
  startWithProject,
  stopAll,
  toolbarAction,
} from "./harness";

let start: ProjectStart;
let browser: Browser;
let billId = 0;

beforeAll(async () => {
  start = await startWithProject("PF-1", "Harbour Works");
  ({ billId } = await addBillWithItem(
    start.server,
    start.projectId,
    { no: "1", name: "Earthworks" },
    { ref: "1.1", description: "Excavation", unit: "m3", qty: "10", rate: "5" },
  ));
  browser = await signOutToBrowser(start.server);
});
afterAll(() => stopAll(browser, start?.server));

const page = () => browser.page;
const file = () => join(start.server.folder, "harbour.cvz");

describe("project files", () => {
  it("exports, imports, merges with a ticked conflict and copies a project", async () => {
    const p = page();
    await enterShell(p, start.server, start.admin);

    await chooseMenu(p, "File", "Export .cvz…");
    const exp = p.getByTestId("export-cvz-dialog");
    await exp.getByLabel("Project").selectOption({ label: "PF-1 — Harbour Works" });
    await exp.getByRole("button", { name: "Save as…" }).click();
    // The file is proposed under the project's code.
    await expect.poll(() => p.getByTestId("file-browser").getByLabel("File name").inputValue()).toBe("PF-1.cvz");
    await answerFileDialog(p, file(), "Save");
    await expect.poll(() => exp.getByTestId("cvz-message").textContent()).toBe("The project file was saved.");
    await exp.getByRole("button", { name: "Close" }).click();

    // Opened again here: a second project with the proposed code.
    await chooseMenu(p, "File", "Open .cvz file…");
    await answerFileDialog(p, file(), "Open");
    const d = p.getByTestId("project-file-dialog");
    await expect.poll(() => d.getByTestId("cvz-title").textContent()).toBe("PF-1 — Harbour Works");
    await d.getByLabel("Open as a new project").check();
    expect(await d.getByLabel("Code").inputValue()).toBe("PF-1-2");
    await d.getByRole("button", { name: "Import" }).click();
    await expect.poll(() => d.getByTestId("cvz-message").textContent()).toBe("Imported as PF-1-2. Open it from Projects (EPS).");

    // The bill renamed here after the export: the merge lists it, ticked it is taken from the file.
    const projectId = start.projectId;
    await callOk(start.server, "update_bill", {
      billId,
      version: await callOk<number>(start.server, "project_version_of", { projectId }),
      bill: { no: "1", name: "Earthworks (revised)", kind: "measured", pay: null, methodOfMeasurement: "", notes: "", rule: null },
    });
    await d.getByLabel("Merge into the same project here").check();
    await d.getByRole("button", { name: "Merge" }).click();
    await expect.poll(() => d.getByTestId("cvz-message").textContent()).toBe("Merged.");
    await d.getByRole("checkbox", { name: /bills: Earthworks \(here / }).check();
    await d.getByRole("button", { name: "Take 1 selected from the file" }).click();
    await expect.poll(() => d.getByTestId("cvz-report").locator("p").first().textContent()).toMatch(/^0 added, 1 updated, \d+ unchanged\.$/);
    await d.getByRole("button", { name: "Close" }).click();

    await openWindow(p, "projects");
    await p.locator('.eps-project[data-project="PF-1"]').click();
    await toolbarAction(p, "EPS actions", "Copy project…");
    const copy = p.getByTestId("copy-project-dialog");
    await copy.getByLabel("Code").fill("PF-9");
    await copy.getByLabel("Name").fill("Harbour copy");
    await copy.getByRole("button", { name: "Copy project" }).click();
    await p.locator('.eps-project[data-project="PF-9"][aria-selected="true"]').waitFor();
  });
});
