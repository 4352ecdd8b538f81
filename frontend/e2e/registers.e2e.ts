// Commercial registers against the real back end: an administrator adds a risk
// row through the editor and sees its warning and totals, filters, changes the
// price-adjustment weights and sees Pn follow, meets a change saved elsewhere,
// exports and deletes; a viewer-edition member reads without write controls.
import { existsSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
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
} from "./harness";

let server: Server;
let browser: Browser;
let admin: { username: string; password: string };
let projectId = 0;

const ok = <T>(name: string, args: unknown = {}) => callOk<T>(server, name, args);
const version = () => ok<number>("project_version_of", { projectId });

beforeAll(async () => {
  ({ server, admin, projectId } = await startWithProject("RIY-02", "Olaya Offices"));
  await addViewerMember(server, projectId, { name: "Rita Reader", username: "rita", role: "commercial" });
  await ok("save_register_row", {
    projectId,
    version: await version(),
    register: "priceadj",
    row: { ref: "", status: "Draft", values: { period: "Jan", value: "1000000", lo: "100", ln: "110", eo: "100", en: "120", mo: "100", mn: "105" } },
  });
  browser = await signOutToBrowser(server);
});
afterAll(() => stopAll(browser, server));

const page = () => browser.page;
const win = () => page().getByTestId("registers-window");
const editor = () => page().getByTestId("row-editor");
const row = (ref: string) => page().locator(`tr[data-ref="${ref}"]`);
const cell = (ref: string, col: string) => row(ref).locator(`[data-col="${col}"]`);
const tab = (key: string) => page().locator(`[role="tab"][data-register="${key}"]`);
const openRegisters = async () => {
  await openWindow(page(), "registers");
  await win().waitFor();
};

describe("commercial registers", () => {
  it("keeps risk rows, price weights and exports through the window", async () => {
    const p = page();
    await enterShell(p, server, admin);
    await openRegisters();
    await expect.poll(() => p.getByTestId("no-project").textContent()).toBe("Open a project from Projects (EPS) to see its commercial registers.");
    await openProject(p, "RIY-02");
    await chooseMenu(p, "Project", "Risk & opportunity register");
    await expect.poll(() => tab("risk").getAttribute("aria-selected")).toBe("true");
    await expect.poll(() => tab("priceadj").textContent()).toBe("Price adjustment (1)");
    expect(await win().getByRole("button", { name: "Export…" }).isDisabled()).toBe(true);

    // A refused value keeps the editor open; the corrected row shows its warning.
    await win().getByRole("button", { name: "New row" }).click();
    await expect.poll(() => editor().locator(".dialog-head").textContent()).toBe("Risk & opportunity — new row");
    await expect.poll(() => editor().getByLabel("Ref.").inputValue()).toBe("R-001");
    await editor().getByLabel("Type").selectOption("Risk");
    await editor().getByLabel("P (1-5)").selectOption("4");
    await editor().getByLabel("I (1-5)").selectOption("4");
    await editor().getByLabel("Impact value").fill("100000");
    await editor().getByLabel("Prob. %").fill("2000");
    await editor().getByRole("button", { name: "Save" }).click();
    await expect.poll(() => editor().getByTestId("dialog-error").textContent()).toBe("Prob. % must be a percentage.");
    await editor().getByLabel("Prob. %").fill("12.5");
    await editor().getByRole("button", { name: "Save" }).click();
    await row("R-001").waitFor();
    expect(await cell("R-001", "score").textContent()).toBe("16");
    expect(await cell("R-001", "emv").textContent()).toBe("12,500.00");
    expect(await cell("R-001", "prob").textContent()).toBe("12.5 %");
    expect(await row("R-001").getByTestId("row-flag").textContent()).toBe("High risk");
    expect(await p.getByTestId("total-row").locator('[data-col="impact"]').textContent()).toBe("100,000.00");
    await expect.poll(() => tab("risk").textContent()).toBe("Risk & opportunity (1)");

    await win().getByLabel("Filter").fill("OPPORTUNITY");
    await expect.poll(() => row("R-001").count()).toBe(0);
    await win().getByLabel("Filter").fill("high RISK");
    await row("R-001").waitFor();
    await snap(p, "registers-01-risk");
    await win().getByLabel("Filter").fill("");

    // Saved elsewhere while the editor is open: the conflict shows, the editor
    // stays and shows the row as saved there under what was typed here.
    await row("R-001").dblclick();
    await expect.poll(() => editor().locator(".dialog-head").textContent()).toBe("Risk & opportunity — R-001");
    const id = (await ok<{ rows: { id: number }[] }>("list_register", { projectId, register: "risk" })).rows[0].id;
    await ok("save_register_row", {
      projectId,
      version: await version(),
      register: "risk",
      row: { id, ref: "R-001", status: "Mitigating", values: { p: "1", i: "1" } },
    });
    await editor().getByLabel("Owner").fill("Site team");
    await editor().getByRole("button", { name: "Save" }).click();
    await expect
      .poll(() => editor().getByTestId("conflict-notice").textContent())
      .toBe("Someone saved a newer copy. The latest data is shown, and what you typed is kept — save again to apply it.");
    await editor().getByRole("button", { name: "Save" }).click();
    await expect.poll(() => editor().count()).toBe(0);
    await expect.poll(() => cell("R-001", "owner").textContent()).toBe("Site team");
    // The second save sends the owner typed here over the status saved elsewhere.
    const saved = (await ok<{ rows: { status: string; values: Record<string, string> }[] }>("list_register", { projectId, register: "risk" })).rows[0];
    expect([saved.status, saved.values.owner, saved.values.p]).toEqual(["Mitigating", "Site team", "1"]);

    // Export, then delete.
    const file = join(server.folder, "risk.xlsx");
    await win().getByRole("button", { name: "Export…" }).click();
    await expect.poll(() => p.getByTestId("file-browser").getByLabel("File name").inputValue()).toContain("RIY-02 Risk  opportunity.xlsx");
    await answerFileDialog(p, file, "Export");
    await expect.poll(() => existsSync(file)).toBe(true);
    await row("R-001").getByRole("button", { name: "Delete" }).click();
    await expect.poll(() => p.getByTestId("confirm-dialog").locator("p").textContent()).toBe("Delete R-001?");
    await p.getByTestId("confirm-dialog").getByRole("button", { name: "Delete" }).click();
    await expect.poll(() => row("R-001").count()).toBe(0);
    await expect.poll(() => win().textContent()).toContain("No rows yet.");

    // Weights: Save weights only while a field differs; every Pn follows.
    await tab("priceadj").click();
    await expect.poll(() => cell("PA-001", "pn").textContent()).toBe("1.0825");
    await win().getByLabel("Weight a").fill("0.25");
    await win().getByLabel("Weight a").fill("0.15");
    expect(await win().getByRole("button", { name: "Save weights" }).count()).toBe(0);
    await win().getByLabel("Weight a").fill("0.25");
    await win().getByLabel("Weight b").fill("0.25");
    await win().getByRole("button", { name: "Save weights" }).click();
    await expect.poll(() => cell("PA-001", "pn").textContent()).toBe("1.0725");
    expect(await cell("PA-001", "adjustment").textContent()).toBe("72,500.00");
    await snap(p, "registers-02-price-adjustment");
  });

  it("shows a viewer-edition member the registers without write controls", async () => {
    const p = page();
    await chooseMenu(p, "File", "Sign out");
    await signInFirstTime(p, "rita", "temporary pw 1", "reader only 26");
    await openProject(p, "RIY-02");
    await openRegisters();
    await tab("priceadj").click();
    await row("PA-001").waitFor();
    for (const name of ["New row", "Delete", "Save weights"]) expect(await win().getByRole("button", { name, exact: true }).count(), name).toBe(0);
    expect(await win().getByLabel("Weight a").isDisabled()).toBe(true);
    expect(await win().getByRole("button", { name: "Export…" }).isDisabled()).toBe(false);
    // The row opens to be read, with Close alone; Esc gives the focus back to the table.
    await row("PA-001").dblclick();
    await expect.poll(() => editor().getByTestId("read-only-reason").textContent()).toBe("This edition is read-only: the form shows what is saved.");
    expect(await editor().locator(".dialog-foot button").allTextContents()).toEqual(["Close"]);
    await p.keyboard.press("Escape");
    await expect.poll(() => editor().count()).toBe(0);
    expect(await p.evaluate(() => document.activeElement?.getAttribute("data-testid"))).toBe("register-table");
    // The arrows walk the rows from there.
    await p.keyboard.press("ArrowDown");
    await expect.poll(() => row("PA-001").getAttribute("aria-selected")).toBe("true");
  });
});
