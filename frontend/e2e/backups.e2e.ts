// Workspace backups from the File menu: a backup on demand, the listing, and
// a restore that signs everyone out and brings the earlier state back; and a
// project backup pack from the Project menu; the demo projects from the Tools
// menu.
import { existsSync } from "node:fs";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  answerFileDialog,
  type Browser,
  callOk,
  chooseMenu,
  createProject,
  enterShell,
  seedWorkspace,
  type Server,
  signIn,
  snap,
  startBrowser,
  startServer,
  stopAll,
} from "./harness";

let server: Server;
let browser: Browser;
let admin: { username: string; password: string };

beforeAll(async () => {
  server = await startServer();
  admin = await seedWorkspace(server);
  browser = await startBrowser();
});
afterAll(() => stopAll(browser, server));

describe("workspace backups", () => {
  it("backs up, lists, restores and signs in again", async () => {
    const { page } = browser;
    await enterShell(page, server, admin);
    const pat = { name: "Pat Lee", username: "pat", email: null, edition: "full", active: true, roles: ["payment"] };
    const patId = await callOk<number>(server, "create_user", { input: pat, tempPassword: "temporary pass 1" });
    const kim = { name: "Kim Ode", username: "kim", email: null, edition: "full", active: true, roles: ["admin"] };
    const kimId = await callOk<number>(server, "create_user", { input: kim, tempPassword: "temporary pass 2" });

    await chooseMenu(page, "File", "Back up workspace now");
    await expect.poll(() => page.getByTestId("status-message").textContent()).toMatch(/^Workspace backed up to .*-manual\.cvzdb\.$/);
    // A project made after the backup: the restore takes it away. An account
    // deactivated after it, and an administrator demoted after it: the
    // restore brings both back as they were, and says so.
    await createProject(server, "AFTER", "Made after the backup");
    await callOk(server, "update_user", { id: patId, input: { ...pat, active: false } });
    await callOk(server, "update_user", { id: kimId, input: { ...kim, roles: ["payment"] } });

    await chooseMenu(page, "File", "Workspace backups…");
    const rows = page.getByTestId("backup-list").locator("tbody tr");
    await expect.poll(() => rows.count()).toBe(1);
    // The list, read after the dialog opened, takes the focus from Close.
    await expect.poll(() => page.evaluate(() => document.activeElement?.getAttribute("data-testid"))).toBe("backup-list");
    await expect.poll(() => rows.first().locator("td").nth(1).textContent()).toBe("Manual");
    await snap(page, "backups-list");
    await rows.first().click();
    await page.getByTestId("backups-dialog").getByRole("button", { name: "Restore…" }).click();
    const confirm = page.getByTestId("confirm-dialog");
    await expect.poll(() => confirm.textContent()).toContain("a copy of the current state is kept first.");
    await expect.poll(() => confirm.textContent()).toContain("Deactivated or removed since the backup, these accounts will be active again: Pat Lee (pat).");
    await expect
      .poll(() => confirm.textContent())
      .toContain("No longer administrators since the backup, these accounts will be administrators again: Kim Ode (kim).");
    await confirm.getByRole("button", { name: "Restore", exact: true }).click();

    await expect
      .poll(() => page.getByTestId("sign-in-screen").textContent())
      .toContain("The backup was restored. Deactivated or removed since the backup, these accounts are active again: Pat Lee (pat).");
    await expect
      .poll(() => page.getByTestId("sign-in-screen").textContent())
      .toContain("No longer administrators since the backup, these accounts are administrators again: Kim Ode (kim).");
    await signIn(page, admin.username, admin.password);
    await page.getByTestId("shell").waitFor();
    const kinds = (await callOk<{ kind: string }[]>(server, "list_backups")).map((b) => b.kind).sort();
    expect(kinds).toEqual(["before-restore", "manual"]);
    const codes = JSON.stringify(await callOk(server, "get_eps_tree"));
    expect(codes).not.toContain("AFTER");
  });

  it("writes a project backup pack of the project chosen", async () => {
    const { page } = browser;
    await createProject(server, "P-14", "Pack project");
    await chooseMenu(page, "Project", "Project backup pack…");
    const dialog = page.getByTestId("pack-dialog");
    await dialog.getByLabel("Project").selectOption({ label: "P-14 — Pack project" });
    await dialog.getByRole("button", { name: "Choose file…" }).click();
    const path = server.workspacePath("P-14.zip");
    await answerFileDialog(page, path, "Save");
    await expect.poll(() => page.getByTestId("status-message").textContent()).toBe(`Project backup pack saved to ${path}.`);
    expect(existsSync(path)).toBe(true);
  });

  it("adds the demo projects and shows them in the projects tree", async () => {
    const { page } = browser;
    await chooseMenu(page, "Tools", "Add demo projects");
    await expect
      .poll(() => page.getByTestId("status-message").textContent(), { timeout: 30_000 })
      .toBe("The demo projects DEMO-ST, DEMO-GV and DEMO-LH were added.");
    const window = page.getByTestId("active-window");
    await expect.poll(() => window.getAttribute("data-key")).toBe("projects");
    for (const code of ["DEMO-ST", "DEMO-GV", "DEMO-LH"]) await window.locator(`[data-project="${code}"]`).waitFor();
    await snap(page, "demo-projects");
    await chooseMenu(page, "Tools", "Add demo projects");
    await expect
      .poll(() => page.getByTestId("status-message").textContent())
      .toBe("The demo projects could not be added: The demo projects are already in this workspace.");
  });
});
