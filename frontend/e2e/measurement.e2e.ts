// Measurement sheets and inspection requests against the real back end: an
// administrator types an IR, imports a register from a workbook, types a
// measurement sheet line by line, then updates the draft application from
// the measurement in the payment applications window.
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  addBillWithItem,
  addViewerMember,
  answerFileDialog,
  type Browser,
  callOk,
  chooseMenu,
  enterShell,
  openProject,
  openWindow,
  type Server,
  signInFirstTime,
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
let projectId = 0;

const ok = <T>(name: string, args: unknown = {}) => callOk<T>(server, name, args);
type Ir = { no: string; itemId: number | null; qty: string; status: string; approvedDate: string | null };
type Sheet = { no: string; qty: string; dims: { desc: string; n: string; l: string }[] };

beforeAll(async () => {
  ({ server, admin, projectId } = await startWithProject("DMM-25", "Dammam Outfall"));
  await addBillWithItem(server, projectId, { no: "1", name: "Concrete" }, { ref: "C-1", description: "Slab concrete", unit: "m3", qty: "100", rate: "50" });
  const version = await ok<number>("project_version_of", { projectId });
  await ok("start_next_period", { projectId, version, cutoff: "2099-12-31" });
  await addViewerMember(server, projectId, { name: "Vera Viewer", username: "vera", role: "site" });
  browser = await signOutToBrowser(server);
});
afterAll(() => stopAll(browser, server));

const page = () => browser.page;

describe("measurement sheets and inspection requests", () => {
  it("types an IR and imports a register", async () => {
    const p = page();
    await enterShell(p, server, admin);
    await openProject(p, "DMM-25");
    await openWindow(p, "measurement");

    await p.getByRole("button", { name: "New IR" }).click();
    const d = p.getByTestId("ir-dialog");
    await d.getByLabel("IR no").fill("IR-1");
    await d.getByLabel("BoQ item").selectOption({ label: "C-1 – Slab concrete" });
    await d.getByLabel("Quantity").fill("1,250.50");
    await d.getByLabel("IR date").fill("2025-03-07");
    await d.getByLabel("IR no").press("Enter");
    const row = p.locator('tr[data-ir="IR-1"]');
    await row.waitFor();
    expect(await row.locator("td").allTextContents()).toEqual(["IR-1", "2025-03-07", "C-1", "", "1,250.5", "Submitted", "", ""]);

    const file = join(server.folder, "irs.xlsx");
    writeSheetWorkbook(file, [
      ["IR No", "BOQ ID", "Location", "Qty", "Status", "Date"],
      ["ir-1", "c-1", "Bay 2", "4", "Approved", "2025-03-08"],
      ["IR-2", "", "Bay 3", "2", "Pending", "2025-03-09"],
    ]);
    await p.getByRole("button", { name: "Import from workbook" }).click();
    await answerFileDialog(p, file, "Import");
    await expect.poll(() => p.getByTestId("ir-import-count").textContent()).toBe("1 added, 1 updated.");
    await p.getByTestId("ir-import-dialog").getByRole("button", { name: "Close" }).click();
    await p.locator('tr[data-ir="IR-2"]').waitFor();
    expect(await ok<Ir[]>("list_irs", { projectId })).toMatchObject([
      { no: "ir-1", qty: "4", status: "approved", approvedDate: "2025-03-08" },
      { no: "IR-2", itemId: null, status: "submitted" },
    ]);
    await snap(p, "80-irs");
  });

  it("types a sheet line by line and updates the draft from the measurement", async () => {
    const p = page();
    await p.getByRole("tab", { name: "Measurement sheets" }).click();
    await p.getByRole("button", { name: "New sheet" }).click();
    const d = p.getByTestId("sheet-dialog");
    await d.getByLabel("Sheet no").fill("S-1");
    await d.getByLabel("Date", { exact: true }).fill("2025-03-10");
    await d.getByLabel("BoQ item").selectOption({ label: "C-1 – Slab concrete" });
    await d.getByLabel("Status").selectOption("approved");
    await d.getByRole("button", { name: "Add line" }).click();
    await expect.poll(() => p.evaluate(() => document.activeElement?.getAttribute("aria-label"))).toBe("Description 1");
    await p.keyboard.type("Slab");
    for (const value of ["2", "5", "4", "0.2", ""]) {
      await p.keyboard.press("Enter");
      if (value) await p.keyboard.type(value);
    }
    // Enter past the factor opens the second line.
    await p.keyboard.press("Enter");
    await expect.poll(() => p.evaluate(() => document.activeElement?.getAttribute("aria-label"))).toBe("Description 2");
    await p.keyboard.type("Edge");
    await p.keyboard.press("Enter");
    await p.keyboard.type("1,000");
    await p.keyboard.press("Enter");
    await p.keyboard.type("0.001");
    await d.getByRole("button", { name: "Add sheet" }).click();
    const row = p.locator('tr[data-sheet="S-1"]');
    await row.waitFor();
    expect(await ok<Sheet[]>("list_sheets", { projectId })).toMatchObject([
      {
        no: "S-1",
        qty: "9",
        dims: [
          { desc: "Slab", n: "2", l: "5" },
          { desc: "Edge", n: "1,000", l: "0.001" },
        ],
      },
    ]);
    await snap(p, "81-sheet");

    // The draft is updated from the payment applications window.
    await openWindow(p, "payment_applications");
    await toolbarAction(p, "Application actions", "Update draft from…");
    const u = p.getByTestId("draft-update-dialog");
    await u.getByLabel("Source").selectOption("measurement");
    await u.getByRole("button", { name: "Update draft" }).click();
    // The dialog gives way with the answer, whose word stays a few seconds:
    // a slow update must not eat into the time the word is read in.
    await expect.poll(() => u.count(), { timeout: 60_000 }).toBe(0);
    await expect.poll(() => p.getByTestId("status-message").textContent()).toBe("1 items updated.");
    await snap(p, "82-draft-updated");
  });

  it("opens an IR to a viewer-edition member to read, with Close alone, and gives the focus back to its list", async () => {
    const p = page();
    await chooseMenu(p, "File", "Sign out");
    await signInFirstTime(p, "vera", "temporary pw 1", "viewer only 26");
    await openProject(p, "DMM-25");
    await openWindow(p, "measurement");
    const row = p.locator('tr[data-ir="IR-2"]');
    await row.dblclick();
    const d = p.getByTestId("ir-dialog");
    await expect.poll(() => d.getByTestId("read-only-reason").textContent()).toBe("This edition is read-only: the form shows what is saved.");
    expect(await d.locator(".dialog-foot button").allTextContents()).toEqual(["Close"]);
    expect(await d.getByLabel("IR no", { exact: true }).isDisabled()).toBe(true);
    await p.keyboard.press("Escape");
    await d.waitFor({ state: "detached" });
    expect(await p.evaluate(() => document.activeElement?.getAttribute("data-testid"))).toBe("ir-list");
    expect(await row.getAttribute("aria-selected")).toBe("true");
  });
});
