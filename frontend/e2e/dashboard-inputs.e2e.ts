// Dashboard inputs against the real back end: the dialog holds the focus; an
// administrator adds, edits and deletes rows on two tabs, downloads the
// workbook, uploads a changed one through its preview, and meets a change
// another session saved to the row being edited; a viewer-edition member reads without write controls.
import { existsSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  addViewerMember,
  answerFileDialog,
  type Browser,
  chooseMenu,
  enterShell,
  openProject,
  openWindow,
  type Server,
  signInFirstTime,
  signOutToBrowser,
  snap,
  startBrowser,
  startWithProject,
  stopAll,
  writeSheetWorkbook,
} from "./harness";
import type { Page } from "playwright-core";

let server: Server;
let browser: Browser;
let admin: { username: string; password: string };

beforeAll(async () => {
  let projectId = 0;
  ({ server, admin, projectId } = await startWithProject("DSH-01", "Dashboard Tower"));
  await addViewerMember(server, projectId, { name: "Rita Reader", username: "rita", role: "commercial" });
  browser = await signOutToBrowser(server);
});
afterAll(() => stopAll(browser, server));

const dialog = (p: Page) => p.getByTestId("inputs-dialog");
const editor = (p: Page) => p.getByTestId("input-editor");
const tab = (p: Page, label: string) => dialog(p).getByRole("tab", { name: new RegExp(`^${label} \\(`) });
const rowWith = (p: Page, text: string) => dialog(p).locator("tbody tr", { hasText: text });
const cell = (p: Page, text: string, col: string) => rowWith(p, text).locator(`[data-col="${col}"]`);

const openInputs = async (p: Page) => {
  await openProject(p, "DSH-01");
  await openWindow(p, "dashboard");
  await p.getByTestId("dashboard-window").getByRole("button", { name: "Inputs…" }).click();
  await dialog(p).waitFor();
};

const addRow = async (p: Page, fields: Record<string, string>) => {
  await dialog(p).getByRole("button", { name: "Add row" }).click();
  for (const [label, value] of Object.entries(fields)) await editor(p).getByLabel(label, { exact: true }).fill(value);
  await editor(p).getByRole("button", { name: "Save" }).click();
  await expect.poll(() => editor(p).count()).toBe(0);
};

describe("dashboard inputs", () => {
  it("keeps rows, exchanges the workbook and meets another user's change", async () => {
    const p = browser.page;
    await enterShell(p, server, admin);
    await openInputs(p);
    await expect.poll(() => tab(p, "Early warnings").textContent()).toBe("Early warnings (0)");
    // The dialog holds the focus: Tab and Shift+Tab go round inside it.
    const inDialog = () => p.evaluate(() => !!document.activeElement?.closest('[data-testid="inputs-dialog"]'));
    expect(await inDialog()).toBe(true);
    for (const key of [...Array(12).fill("Tab"), "Shift+Tab", "Shift+Tab"]) {
      await p.keyboard.press(key);
      expect(await inDialog(), key).toBe(true);
    }

    // Early warnings: added with a generated reference, then edited.
    await dialog(p).getByRole("button", { name: "Add row" }).click();
    await expect.poll(() => editor(p).locator(".dialog-head").textContent()).toBe("Early warnings — new");
    expect(await editor(p).getByLabel("Ref.", { exact: true }).getAttribute("placeholder")).toBe("automatic");
    await editor(p).getByLabel("Title", { exact: true }).fill("Late design");
    await editor(p).getByLabel("Potential cost").fill("1500.5");
    await editor(p).getByLabel("Likelihood").selectOption("Low");
    await editor(p).getByRole("button", { name: "Save" }).click();
    await expect.poll(() => cell(p, "Late design", "ref").textContent()).toBe("EW-001");
    expect(await cell(p, "Late design", "potential_cost").textContent()).toBe("1,500.50");
    expect(await cell(p, "Late design", "likelihood").textContent()).toBe("Low");
    await expect.poll(() => tab(p, "Early warnings").textContent()).toBe("Early warnings (1)");
    // The rows are reached by the keyboard: arrows choose one, Enter edits it.
    await dialog(p).getByTestId("inputs-table").focus();
    await p.keyboard.press("ArrowDown");
    await p.keyboard.press("Enter");
    await expect.poll(() => editor(p).locator(".dialog-head").textContent()).toBe("Early warnings — edit");
    await editor(p).getByLabel("Owner").fill("Site team");
    await editor(p).getByRole("button", { name: "Save" }).click();
    await expect.poll(() => cell(p, "Late design", "owner").textContent()).toBe("Site team");

    // Remarks: added, edited and deleted.
    await tab(p, "Remarks").click();
    await addRow(p, { Date: "2024-03-05", Remark: "Site closed" });
    await expect.poll(() => cell(p, "Site closed", "date").textContent()).toBe("2024-03-05");
    await rowWith(p, "Site closed").dblclick();
    await editor(p).getByLabel("Remark").fill("Site reopened");
    await editor(p).getByRole("button", { name: "Save" }).click();
    await expect.poll(() => rowWith(p, "Site reopened").count()).toBe(1);
    await snap(p, "dashboard-inputs-01-remarks");
    // A row goes only after a question that names it.
    await rowWith(p, "Site reopened").getByRole("button", { name: "Delete" }).click();
    const confirm = p.getByTestId("confirm-dialog");
    expect(await confirm.locator("p").first().textContent()).toMatch(/^Delete “.*” from Remarks\?$/);
    await confirm.getByRole("button", { name: "Delete", exact: true }).click();
    await expect.poll(() => tab(p, "Remarks").textContent()).toBe("Remarks (0)");

    // The workbook goes out, and a changed one comes back through the preview.
    await tab(p, "Early warnings").click();
    const out = join(server.folder, "inputs-out.xlsx");
    await dialog(p).getByRole("button", { name: "Download template / data" }).click();
    await expect.poll(() => p.getByTestId("file-browser").getByLabel("File name").inputValue()).toContain("Dashboard inputs.xlsx");
    await answerFileDialog(p, out, "Save");
    await expect.poll(() => existsSync(out)).toBe(true);
    const back = join(server.folder, "inputs-back.xlsx");
    writeSheetWorkbook(
      back,
      [
        ["Ref.", "Title"],
        ["EW-001", "Late design, revised"],
        ["", "Crane access"],
      ],
      "Early warnings",
    );
    await dialog(p).getByRole("button", { name: "Upload from Excel…" }).click();
    await answerFileDialog(p, back, "Open");
    const preview = p.getByTestId("upload-preview");
    await expect.poll(() => preview.locator("li").allTextContents()).toEqual(["Early warnings: 1 new, 1 update(s)"]);
    await preview.getByRole("button", { name: "Upload" }).click();
    await expect.poll(() => cell(p, "Crane access", "ref").textContent()).toBe("EW-002");
    expect(await cell(p, "Late design, revised", "owner").textContent()).toBe("Site team");

    // Another session saves the row while it is open here: the save is refused, the typing kept.
    const other = await startBrowser();
    try {
      // The back end keeps one session: the second page opens signed in.
      await other.page.goto(server.url);
      await other.page.getByTestId("shell").waitFor();
      await openInputs(other.page);
      await rowWith(p, "Crane access").dblclick();
      await rowWith(other.page, "Crane access").dblclick();
      await editor(other.page).getByLabel("Owner").fill("Planner");
      await editor(other.page).getByRole("button", { name: "Save" }).click();
      await expect.poll(() => editor(other.page).count()).toBe(0);
    } finally {
      await other.close();
    }
    await editor(p).getByLabel("Owner").fill("Logistics");
    await editor(p).getByRole("button", { name: "Save" }).click();
    await expect
      .poll(() => editor(p).getByTestId("conflict-notice").textContent())
      .toBe("Someone saved a newer copy. The latest data is shown, and what you typed is kept — save again to apply it.");
    expect(await editor(p).getByLabel("Owner").inputValue()).toBe("Logistics");
    await expect.poll(() => cell(p, "Crane access", "owner").textContent()).toBe("Planner");
    await editor(p).getByRole("button", { name: "Cancel" }).click();

    await rowWith(p, "Crane access").getByRole("button", { name: "Delete" }).click();
    await confirm.getByRole("button", { name: "Delete", exact: true }).click();
    await expect.poll(() => tab(p, "Early warnings").textContent()).toBe("Early warnings (1)");
    // The Delete that asked went with its row; Escape still closes the dialog, and
    // the focus goes back to the button that opened it.
    await p.keyboard.press("Escape");
    await expect.poll(() => dialog(p).count()).toBe(0);
    expect(await p.evaluate(() => document.activeElement?.textContent)).toBe("Inputs…");
  });

  it("shows a viewer-edition member the rows without write controls", async () => {
    const p = browser.page;
    await chooseMenu(p, "File", "Sign out");
    await signInFirstTime(p, "rita", "temporary pw 1", "reader only 26");
    await openInputs(p);
    await rowWith(p, "Late design, revised").waitFor();
    for (const name of ["Add row", "Upload from Excel…", "Delete"]) expect(await dialog(p).getByRole("button", { name, exact: true }).count(), name).toBe(0);
    expect(await dialog(p).getByRole("button", { name: "Download template / data" }).isEnabled()).toBe(true);
    await rowWith(p, "Late design, revised").dblclick();
    expect(await editor(p).count()).toBe(0);
  });
});
