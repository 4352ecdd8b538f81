// Contractual notices against the real back end: an administrator drafts a
// notice from a template, sends it linked to a claim and sees the claims
// register take its date, writes its letter, meets a change saved elsewhere
// and copies a built-in template, asked before the copy is deleted; the
// letter follows the notice as it stands; a viewer-edition commercial manager
// reads only, and opens the templates with no project open.
import { execFileSync } from "node:child_process";
import { existsSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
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
  shellReach,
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
  ({ server, admin, projectId } = await startWithProject("DMM-04", "Harbour Depot"));
  await addViewerMember(server, projectId, { name: "Rita Reader", username: "rita", role: "commercial" });
  await createProject(server, "DMM-05", "Harbour Annex");
  await ok("save_register_row", {
    projectId,
    version: await version(),
    register: "claims",
    row: { ref: "", status: "", values: { event: "Late access to site", event_date: "2026-01-05" } },
  });
  browser = await signOutToBrowser(server);
});
afterAll(() => stopAll(browser, server));

const page = () => browser.page;
const win = () => page().getByTestId("notices-window");
const editor = () => page().getByTestId("notice-editor");
const row = (no: string) => page().locator(`tr[data-no="${no}"]`);
const cell = (no: string, col: string) => row(no).locator(`[data-col="${col}"]`);
const openNotices = async () => {
  await openWindow(page(), "notices");
  await win().waitFor();
};

describe("contractual notices", () => {
  it("drafts, sends against a claim, writes the letter and copies a template", async () => {
    const p = page();
    await enterShell(p, server, admin);
    await openNotices();
    await expect.poll(() => p.getByTestId("no-project").textContent()).toBe("Open a project from Projects (EPS) to see its contractual notices.");

    // With two projects open the templates open on their list, where arrows
    // choose one and Enter copies it; what is typed in the copy stays while
    // the other project is closed from another window.
    await openProject(p, "DMM-05");
    await openProject(p, "DMM-04");
    await openNotices();
    await win().getByRole("button", { name: "Templates…" }).click();
    const list = p.getByTestId("templates-dialog").getByRole("table", { name: "Notice templates" });
    await list.locator("tbody tr").first().waitFor();
    expect(await list.evaluate((t) => document.activeElement === t)).toBe(true);
    await p.keyboard.press("ArrowDown");
    await p.keyboard.press("Enter");
    const copy = p.getByTestId("template-editor");
    await copy.getByLabel("Title").fill("Kept while away");
    // The command line reaches another window past the open dialogs.
    const goTo = async (what: string, key: string) => {
      await p.keyboard.press("Control+k");
      await p.keyboard.type(what);
      await p.keyboard.press("Enter");
      await p.locator(`[data-testid="active-window"][data-key="${key}"]`).waitFor();
    };
    await goTo("PROJ", "projects");
    await p.getByTestId("open-projects").getByRole("button", { name: "Close DMM-05", exact: true }).click();
    await goTo("Contractual notices", "notices");
    await expect.poll(() => copy.getByLabel("Title").inputValue()).toBe("Kept while away");
    await copy.getByRole("button", { name: "Cancel" }).click();
    await p.getByTestId("templates-dialog").getByRole("button", { name: "Close" }).click();
    await expect.poll(() => win().textContent()).toContain("No notices yet. Choose a template to draft one.");

    // Draft from the 1999 notice of claim; a send without a date is refused and the editor stays.
    expect(await win().getByRole("button", { name: "New notice" }).isDisabled()).toBe(true);
    await win().getByLabel("Template").selectOption({ label: "20.1 — Notice of claim" });
    await win().getByRole("button", { name: "New notice" }).click();
    await expect.poll(() => editor().locator(".dialog-head").textContent()).toBe("New notice");
    await expect.poll(() => editor().getByLabel("No.").inputValue()).toBe("N-001");
    expect(await editor().getByLabel("Letter").inputValue()).toContain("Project: DMM-04 — Harbour Depot");
    // Not sent yet: no date under "Sent on". The letter reads with the fields in place, and follows them.
    expect(await editor().getByLabel("Sent on").inputValue()).toBe("");
    const reads = () => editor().getByTestId("letter-read").textContent();
    expect(await editor().getByLabel("Letter").inputValue()).toContain("{{to}}");
    await editor().getByLabel("To", { exact: true }).fill("The Engineer, Harbour Authority");
    await expect.poll(reads).toContain("The Engineer, Harbour Authority");
    expect(await reads()).not.toContain("{{to}}");
    expect(await editor().getByLabel("Letter").inputValue()).toContain("{{to}}");
    await editor().getByLabel("Event date").fill("2026-01-05");
    await editor().getByLabel("Status").selectOption("sent");
    await editor().getByLabel("Sent on").fill("");
    await editor().getByLabel("Claim (register)").selectOption({ label: "CL-001 Late access to site" });
    await editor().getByRole("button", { name: "Save" }).click();
    await expect.poll(() => editor().getByTestId("dialog-error").textContent()).toBe("Set the date the notice was sent.");
    await editor().getByLabel("Sent on").fill("2026-01-20");
    await snap(p, "notices-01-editor");
    await editor().getByRole("button", { name: "Save" }).click();
    await expect.poll(() => editor().count()).toBe(0);
    await expect.poll(() => cell("N-001", "state").textContent()).toBe("in time");
    expect(await cell("N-001", "timeBar").textContent()).toBe("2026-02-02");
    expect(await cell("N-001", "sent").textContent()).toBe("2026-01-20");
    expect(await cell("N-001", "status").textContent()).toBe("Sent");
    // The row's actions are in sight at 1280 wide.
    const del = await row("N-001").getByRole("button", { name: "Delete" }).boundingBox();
    expect(del!.x + del!.width).toBeLessThanOrEqual(1280);
    await chooseMenu(p, "Project", "Claims & EOT register");
    await expect.poll(() => p.locator('tr[data-ref="CL-001"] [data-col="notice_date"]').textContent()).toBe("2026-01-20");
    await openNotices();
    await row("N-001").waitFor();

    // The letter, through the save dialog, once the user says a placeholder left in it may go.
    const file = join(server.folder, "letter.docx");
    await row("N-001").getByRole("button", { name: "Letter…" }).click();
    const ask = p.getByTestId("confirm-dialog");
    await expect.poll(() => ask.locator("p").textContent()).toMatch(/^The text of notice N-001 still holds the placeholders? \{\{.*\}\}\. Write the letter with/);
    await ask.getByRole("button", { name: "Write letter…" }).click();
    await expect.poll(() => p.getByTestId("file-browser").getByLabel("File name").inputValue()).toContain("DMM-04 N-001.docx");
    await answerFileDialog(p, file, "Save");
    await expect.poll(() => existsSync(file)).toBe(true);

    // Saved elsewhere while the editor is open (reached from the list by the
    // keyboard): the conflict shows, the editor stays.
    await win().getByTestId("notice-list").focus();
    await p.keyboard.press("ArrowDown");
    await p.keyboard.press("Enter");
    await expect.poll(() => editor().locator(".dialog-head").textContent()).toBe("Notice N-001");
    await ok("set_price_weights", { projectId, version: await version(), weights: ["0.15", "0.35", "0.15", "0.35"] });
    await editor().getByLabel("Subject", { exact: true }).fill("Notice of claim — access");
    await editor().getByRole("button", { name: "Save" }).click();
    await expect
      .poll(() => editor().getByTestId("conflict-notice").textContent())
      .toBe("Someone saved a newer copy. The latest data is shown, and what you typed is kept — save again to apply it.");
    await editor().getByRole("button", { name: "Save" }).click();
    await expect.poll(() => editor().count()).toBe(0);
    await expect.poll(() => row("N-001").locator("td").nth(1).textContent()).toBe("Notice of claim — access");

    // The letter follows the notice as it now stands, its new subject included.
    const again = join(server.folder, "letter-2.docx");
    await row("N-001").getByRole("button", { name: "Letter…" }).click();
    await expect.poll(() => ask.locator("p").textContent()).toContain("{{details}}");
    await ask.getByRole("button", { name: "Write letter…" }).click();
    await answerFileDialog(p, again, "Save");
    await expect.poll(() => existsSync(again)).toBe(true);
    const letterXml = execFileSync("unzip", ["-p", again, "word/document.xml"]).toString();
    expect(letterXml).toContain("Subject: Notice of claim — access");
    expect(letterXml).toContain("2026-01-05");

    // A copy of a built-in template from the Enterprise menu.
    await chooseMenu(p, "Enterprise", "Notice templates (contract forms)");
    const templates = p.getByTestId("templates-dialog");
    await templates.waitFor();
    await templates.locator('tr[data-template="Early warning"]').getByRole("button", { name: "Copy" }).click();
    const te = p.getByTestId("template-editor");
    await expect.poll(() => te.locator(".dialog-head").textContent()).toBe("New template");
    expect(await te.getByLabel("Title").inputValue()).toBe("Early warning (copy)");
    await te.getByLabel("Time-bar (days)").fill("14");
    await te.getByRole("button", { name: "Save" }).click();
    await expect.poll(() => templates.locator('tr[data-template="Early warning (copy)"] td').nth(3).textContent()).toBe("14 d");
    // Deleting a template asks first; Cancel keeps it.
    await templates.locator('tr[data-template="Early warning (copy)"]').getByRole("button", { name: "Delete" }).click();
    const confirm = p.getByTestId("confirm-dialog");
    await expect.poll(() => confirm.textContent()).toContain("Delete the template “Early warning (copy)”");
    await confirm.getByRole("button", { name: "Cancel" }).click();
    await confirm.waitFor({ state: "detached" });
    expect(await templates.locator('tr[data-template="Early warning (copy)"]').count()).toBe(1);
    await snap(p, "notices-02-templates");
    await templates.getByRole("button", { name: "Close" }).click();
    await expect.poll(() => win().getByLabel("Template").locator("option", { hasText: "Early warning (copy)" }).count()).toBe(1);
    // Chosen again with the window open, the entry opens its dialog again.
    await chooseMenu(p, "Enterprise", "Notice templates (contract forms)");
    await templates.getByRole("button", { name: "Close" }).click();
  });

  it("shows a viewer-edition member the notices without write controls", async () => {
    const p = page();
    await chooseMenu(p, "File", "Sign out");
    await signInFirstTime(p, "rita", "temporary pw 1", "reader only 26");
    // The workspace's templates open from the Enterprise menu with no project open.
    await chooseMenu(p, "Enterprise", "Notice templates (contract forms)");
    const templates = p.getByTestId("templates-dialog");
    await templates.locator('tr[data-template="Early warning (copy)"]').waitFor();
    await templates.getByRole("button", { name: "Close" }).click();
    // A commercial manager reaches every window but the users', and every report.
    const reach = await shellReach(p);
    expect(reach.windows).toHaveLength(40);
    expect(reach.windows).not.toContain("users");
    expect(reach.tools).toEqual(["Ask AI", "AI assistant settings…"]);
    expect(reach.reports).toHaveLength(37);
    await openProject(p, "DMM-04");
    await openNotices();
    await row("N-001").waitFor();
    for (const name of ["New notice", "Delete"]) expect(await win().getByRole("button", { name, exact: true }).count(), name).toBe(0);
    expect(await win().getByRole("button", { name: "Letter…" }).count()).toBe(1);
    // The notice opens to be read, its letter with the fields in place, with Close alone.
    await row("N-001").dblclick();
    await expect.poll(() => editor().getByTestId("read-only-reason").textContent()).toBe("This edition is read-only: the form shows what is saved.");
    expect(await editor().locator(".dialog-foot button").allTextContents()).toEqual(["Close"]);
    expect(await editor().getByLabel("Letter").isDisabled()).toBe(true);
    expect(await editor().getByTestId("letter-read").textContent()).toContain("The Engineer, Harbour Authority");
    await editor().getByRole("button", { name: "Close" }).click();
    await expect.poll(() => editor().count()).toBe(0);
    await win().getByRole("button", { name: "Templates…" }).click();
    await p.getByTestId("templates-dialog").waitFor();
    expect(await p.getByTestId("templates-dialog").getByRole("button", { name: "Copy" }).count()).toBe(0);
  });
});
