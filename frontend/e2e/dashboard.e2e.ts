// The cost dashboard against the real back end: one project and two at a
// cut-off, a section hidden and still hidden after reopening, the order
// changed, the workbook exported, windows opened from a tile and an alert,
// "Edit ›" opening the inputs dialog, a save from another session reloading
// the panels, and a viewer-edition member without "Edit ›".
import { existsSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import {
  addViewerMember,
  answerFileDialog,
  type Browser,
  callOk,
  chooseMenu,
  createProject,
  enterShell,
  openProject,
  openWindow,
  type Server,
  signInFirstTime,
  signOutToBrowser,
  startBrowser,
  startWithProject,
  stopAll,
  toolbarAction,
} from "./harness";

let server: Server;
let browser: Browser;
let admin: { username: string; password: string };
let projectId = 0;

beforeAll(async () => {
  ({ server, admin, projectId } = await startWithProject("DB-01", "Tower"));
  await createProject(server, "DB-02", "Mall");
  // One early warning of high likelihood: a bad alert that opens the dashboard.
  await callOk(server, "save_dashboard_input", {
    projectId,
    version: await callOk<number>(server, "project_version_of", { projectId }),
    kind: "early_warnings",
    values: { title: "Late steel", likelihood: "High", status: "Open" },
  });
  await addViewerMember(server, projectId, { name: "Rita Reader", username: "rita", role: "commercial" });
  browser = await signOutToBrowser(server);
});
afterAll(() => stopAll(browser, server));

const win = (p: Page) => p.getByTestId("dashboard-window");
const panel = (p: Page, key: string) => win(p).getByTestId(`dash-${key}`);
const panelKeys = (p: Page) =>
  win(p)
    .locator(".dash-panel")
    .evaluateAll((els) => els.map((e) => (e.getAttribute("data-testid") ?? "").slice(5)));

describe("cost dashboard", () => {
  it("shows, arranges, exports and opens from one and two projects", async () => {
    const p = browser.page;
    // The page runs on a clock the test can move, so that the dashboard's
    // look for changes made elsewhere (every few seconds) is brought on, not
    // waited for.
    await p.clock.install();
    await enterShell(p, server, admin);
    await openProject(p, "DB-01");
    await openWindow(p, "dashboard");
    await expect.poll(() => win(p).locator(".dash-title").textContent()).toBe("DB-01 — Tower");
    expect(await win(p).getByTestId("tile-original").textContent()).toContain("0.00");
    await expect.poll(() => panel(p, "attention").locator(".dash-alert").allTextContents()).toEqual(["1 open high-likelihood early warning(s)"]);

    // A cut-off of its own.
    await win(p).getByLabel("Cut-off", { exact: true }).selectOption("date");
    await win(p).getByLabel("Cut-off date").fill("2024-06-30");
    await expect.poll(() => win(p).locator(".dash-sub").textContent()).toBe("cut-off 2024-06-30 · SAR");

    // Hidden, and still hidden when the window opens again.
    await win(p).getByRole("button", { name: "Hide Cost performance" }).click();
    await expect.poll(() => panel(p, "cost").count()).toBe(0);
    await openWindow(p, "projects");
    await openWindow(p, "dashboard");
    await expect.poll(() => panel(p, "exec").count()).toBe(1);
    expect(await panel(p, "cost").count()).toBe(0);

    // Key figures moved above the executive summary.
    await toolbarAction(p, "Cost dashboard", "Sections…");
    const sections = p.getByTestId("sections-dialog");
    await sections.getByRole("button", { name: "Move Key figures up" }).click();
    await sections.getByRole("button", { name: "Apply" }).click();
    await expect.poll(async () => (await panelKeys(p)).slice(0, 2)).toEqual(["key", "exec"]);

    // The workbook.
    const out = join(server.folder, "dash.xlsx");
    await toolbarAction(p, "Cost dashboard", "Export…");
    await expect.poll(() => p.getByTestId("file-browser").getByLabel("File name").inputValue()).toMatch(/Cost dashboard \d{4}-\d{2}-\d{2}\.xlsx/);
    await answerFileDialog(p, out, "Export");
    await expect.poll(() => existsSync(out)).toBe(true);

    // "Edit ›" opens the inputs on its type.
    await panel(p, "ew").getByRole("button", { name: "Edit ›" }).click();
    await p.getByTestId("inputs-dialog").waitFor();
    await p.getByTestId("inputs-dialog").getByRole("button", { name: "Close" }).click();

    // A save in another session reloads the panels.
    const other = await startBrowser();
    try {
      // The back end keeps one session: the second page opens signed in.
      const o = other.page;
      await o.goto(server.url);
      await o.getByTestId("shell").waitFor();
      await openWindow(o, "dashboard");
      await expect.poll(() => win(o).locator(".dash-title").textContent()).toBe("DB-01 — Tower");
      await toolbarAction(o, "Cost dashboard", "Inputs…");
      const dialog = o.getByTestId("inputs-dialog");
      await dialog.getByRole("button", { name: "Add row" }).click();
      await o.getByTestId("input-editor").getByLabel("Title", { exact: true }).fill("Crane access");
      await o.getByTestId("input-editor").getByRole("button", { name: "Save" }).click();
      await expect.poll(() => o.getByTestId("input-editor").count()).toBe(0);
    } finally {
      await other.close();
    }
    await p.clock.runFor(5_000);
    await expect.poll(() => panel(p, "ew").locator("tbody tr").count()).toBe(2);

    // An alert opens its window for its project; a tile opens its own.
    await panel(p, "attention").locator(".dash-alert").first().click();
    await p.locator('[data-testid="active-window"][data-key="dashboard"]').waitFor();
    await win(p).getByTestId("tile-original").click();
    await p.locator('[data-testid="active-window"][data-key="boq"]').waitFor();
    await openWindow(p, "dashboard");

    // Two projects: the summary and its comparison, without the project sections.
    await toolbarAction(p, "Cost dashboard", "Projects…");
    await p.getByRole("dialog", { name: "Projects" }).getByLabel("DB-02 — Mall (SAR)").check();
    await p.getByRole("dialog", { name: "Projects" }).getByRole("button", { name: "Done" }).click();
    await expect.poll(() => win(p).locator(".dash-title").textContent()).toBe("2 projects");
    await expect.poll(() => panel(p, "compared").locator("tfoot td").first().textContent()).toBe("Total");
    expect(await panel(p, "ew").count()).toBe(0);
  });

  it("offers a viewer-edition member no Edit ›", async () => {
    const p = browser.page;
    await chooseMenu(p, "File", "Sign out");
    await signInFirstTime(p, "rita", "temporary pw 1", "reader only 26");
    await openProject(p, "DB-01");
    await openWindow(p, "dashboard");
    await expect.poll(() => panel(p, "ew").count()).toBe(1);
    expect(await win(p).getByRole("button", { name: "Edit ›" }).count()).toBe(0);
  });
});
