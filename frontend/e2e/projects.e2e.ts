// Projects (EPS), Users & access profiles and the admin preferences against
// the real back end: an administrator files two projects in a new EPS node,
// adds a user with a narrow access profile who then sees only its windows,
// a stale edit of a project meets the conflict message, and a project with an
// application sent out is deleted only once its code is typed.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  type Browser,
  chooseMenu,
  enterShell,
  openWindow,
  seedWorkspace,
  type Server,
  signIn,
  signInFirstTime,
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

const page = () => browser.page;
const dialog = (testId: string) => page().getByTestId(testId);
const treeNode = (name: string) => page().locator(`.eps-node[data-node="${name}"]`);
const treeProject = (code: string) => page().locator(`.eps-project[data-project="${code}"]`);

async function newProject(code: string, name: string, extra: (d: ReturnType<typeof dialog>) => Promise<void> = async () => undefined) {
  await page().getByRole("toolbar", { name: "EPS actions" }).getByRole("button", { name: "New project" }).click();
  const d = dialog("project-dialog");
  await d.getByLabel("Project code").fill(code);
  await d.getByLabel("Project name").fill(name);
  await extra(d);
  await d.getByRole("button", { name: "Create project" }).click();
}

describe("projects and users", () => {
  it("lets an administrator build an EPS node and file two projects in it", async () => {
    const p = page();
    await enterShell(p, server, admin);
    await openWindow(p, "projects");

    await treeNode("Enterprise").click();
    await p.getByRole("toolbar", { name: "EPS actions" }).getByRole("button", { name: "Add node" }).click();
    // A blank name is refused with the back end's words, in the dialog.
    await dialog("eps-name-dialog").getByRole("button", { name: "Add node" }).click();
    await expect.poll(() => dialog("dialog-error").textContent()).toBe("Name is required.");
    await dialog("eps-name-dialog").getByLabel("Name").fill("  Riyadh region ");
    await dialog("eps-name-dialog").getByRole("button", { name: "Add node" }).click();
    await treeNode("Riyadh region").waitFor();

    await newProject("RUH-01", "King Road Interchange", async (d) => {
      await d.getByLabel("Client").fill("Roads Authority");
      // Codes are offered by their labels.
      expect(await d.getByLabel("Status").locator("option").allTextContents()).toEqual(["Planned", "Active", "On hold", "Completed", "Closed"]);
      await d.getByLabel("Contract type").selectOption({ label: "Lump sum" });
      await d.getByLabel("Start").fill("2026-01-10");
      await d.getByLabel("Completion").fill("2027-06-30");
    });
    await treeProject("RUH-01").waitFor();
    await treeNode("Riyadh region").click();
    await newProject("RUH-01", "Airport Link Utilities");
    await expect.poll(() => dialog("dialog-error").textContent()).toBe("Another project already uses this code.");
    await dialog("project-dialog").getByLabel("Project code").fill("RUH-02");
    await dialog("project-dialog").getByRole("button", { name: "Create project" }).click();
    await treeProject("RUH-02").waitFor();

    const rows = await p.locator(".eps-row").evaluateAll((els) => els.map((e) => e.textContent?.trim()));
    expect(rows.slice(0, 4).map((r) => r?.slice(0, 24))).toEqual([
      "Enterprise",
      "Riyadh region",
      expect.stringContaining("RUH-01King Road"),
      expect.stringContaining("RUH-02Airport Link"),
    ]);
    const tree = (await server.call("get_eps_tree")).ok as { projects: { code: string; contractType: string; start: string }[] };
    expect(tree.projects.map((x) => [x.code, x.contractType, x.start])).toEqual([
      ["RUH-01", "lumpsum", "2026-01-10"],
      ["RUH-02", "remeasured", null],
    ]);

    // A node that holds projects cannot go.
    await treeNode("Riyadh region").click();
    await p.getByRole("button", { name: "Delete node" }).click();
    await dialog("confirm-dialog").getByRole("button", { name: "Delete node" }).click();
    await expect.poll(() => dialog("dialog-error").textContent()).toBe("Only an empty EPS node can be deleted.");
    await dialog("confirm-dialog").getByRole("button", { name: "Cancel" }).click();

    // A new top-level node takes the region with its projects, is renamed,
    // and the emptied first node goes.
    const bar = p.getByRole("toolbar", { name: "EPS actions" });
    await bar.getByRole("button", { name: "Add top-level node" }).click();
    await dialog("eps-name-dialog").getByLabel("Name").fill("Central");
    await dialog("eps-name-dialog").getByRole("button", { name: "Add node" }).click();
    await treeNode("Riyadh region").click();
    await bar.getByRole("button", { name: "Move" }).click();
    // Nowhere inside the node itself is offered.
    const targets = await dialog("eps-move-dialog").getByLabel("Move under").locator("option").allTextContents();
    expect(targets).toEqual(["Top level", "Enterprise", "Central"]);
    await dialog("eps-move-dialog").getByLabel("Move under").selectOption({ label: "Central" });
    await dialog("eps-move-dialog").getByRole("button", { name: "Move" }).click();
    await treeNode("Central").click();
    await p.keyboard.press("F2");
    await dialog("eps-name-dialog").getByLabel("Name").fill("Central Province");
    await dialog("eps-name-dialog").getByRole("button", { name: "Rename" }).click();
    await treeNode("Enterprise").click();
    await bar.getByRole("button", { name: "Delete node" }).click();
    await dialog("confirm-dialog").getByRole("button", { name: "Delete node" }).click();
    await expect.poll(() => treeNode("Enterprise").count()).toBe(0);
    const names = await p.locator(".eps-row").evaluateAll((els) => els.map((e) => e.textContent?.trim().slice(0, 16)));
    expect(names).toEqual(["Central Province", "Riyadh region", expect.stringContaining("RUH-01"), expect.stringContaining("RUH-02")]);

    await treeProject("RUH-01").dblclick();
    await expect.poll(() => p.getByTestId("open-projects").textContent()).toContain("RUH-01");
    await treeProject("RUH-01").click();
    await snap(p, "20-projects-eps");

    // The project's panel offers its contract terms: retention, advance, VAT.
    await p.getByTestId("eps-side").getByRole("button", { name: "Contract terms…" }).click();
    const terms = p.getByTestId("terms-dialog");
    await terms.waitFor();
    expect(await p.getByTestId("active-window").getAttribute("data-key")).toBe("ipc_calendar");
    // The dialog opens before the terms it shows have been read.
    for (const name of ["Retention", "Advance", "VAT"]) await expect.poll(() => terms.getByLabel(name, { exact: true }).count(), { message: name }).toBe(1);
    await terms.getByRole("button", { name: "Cancel" }).click();
    await terms.waitFor({ state: "detached" });
    await openWindow(p, "projects");
  });

  it("adds a user with a narrow access profile and widens the profile by one window", async () => {
    const p = page();
    await openWindow(p, "users");
    await p.getByRole("button", { name: "New user" }).click();
    const d = dialog("user-dialog");
    await d.getByLabel("Name", { exact: true }).fill("Carla Cost");
    await d.getByLabel("User name").fill("carla");
    await d.getByLabel("Email").fill("carla@example.com");
    await d.getByLabel("Temporary password").fill("temporary pw 1");
    await d.getByRole("button", { name: "Create user" }).click();
    await expect.poll(() => dialog("dialog-error").textContent()).toBe("Choose at least one access profile.");
    await d.getByLabel("Cost controller").check();
    await snap(p, "21-user-dialog");
    await d.getByRole("button", { name: "Create user" }).click();
    const row = p.locator('tr[data-username="carla"]');
    await row.waitFor();
    expect(await row.textContent()).toContain("Cost controller");

    await p.getByRole("tab", { name: "Access profiles" }).click();
    await p.getByLabel("Cost controller: Measurement sheets & IRs").selectOption("read");
    await expect.poll(() => p.getByLabel("Cost controller: Measurement sheets & IRs").inputValue()).toBe("read");
    // The Administrator profile keeps its access to this window.
    await p.getByLabel("Administrator (all modules): Users & access profiles").selectOption("read");
    await expect.poll(() => p.getByTestId("grid-error").textContent()).toBe("The Administrator profile must keep access to Users & access profiles.");
    expect(await p.getByLabel("Administrator (all modules): Users & access profiles").inputValue()).toBe("write");
    await snap(p, "22-access-grid");

    // Carla joins the first project.
    await openWindow(p, "projects");
    await treeProject("RUH-01").click();
    await p.getByTestId("eps-side").getByRole("button", { name: "Members" }).click();
    await dialog("members-dialog").getByLabel("Carla Cost").check();
    await dialog("members-dialog").getByRole("button", { name: "Save members" }).click();
    await expect.poll(() => p.getByTestId("member-list").textContent()).toContain("Carla Cost");
  });

  it("shows the new user only the windows of the profile, and the projects read-only", async () => {
    const p = page();
    await chooseMenu(p, "File", "Sign out");
    await signInFirstTime(p, "carla", "temporary pw 1", "cost control 26");
    const keys = await p.locator(".nav-item").evaluateAll((els) => els.map((e) => e.getAttribute("data-key")));
    expect(keys).toEqual([
      "projects",
      "boq",
      "measurement",
      "expenses",
      "payment_applications",
      "dashboard",
      "cvr",
      "curves",
      "cost_report",
      "thresholds",
      "role_checklist",
      "user_guide",
    ]);

    await openWindow(p, "projects");
    await treeProject("RUH-01").waitFor();
    expect(await p.locator(".eps-project").count()).toBe(1);
    expect(await p.getByRole("button", { name: "New project" }).count()).toBe(0);
    await treeProject("RUH-01").click();
    expect(await p.getByTestId("eps-side").getByRole("button", { name: "Edit" }).count()).toBe(0);
    await snap(p, "23-projects-read-only");
  });

  it("meets a stale edit with the conflict message and the latest data", async () => {
    const p = page();
    await chooseMenu(p, "File", "Sign out");
    await signIn(p, admin.username, admin.password);
    await p.getByTestId("shell").waitFor();
    await openWindow(p, "projects");
    await treeProject("RUH-02").click();
    await p.getByTestId("eps-side").getByRole("button", { name: "Edit" }).click();
    const d = dialog("project-dialog");
    await expect.poll(() => d.getByLabel("Project name").inputValue()).toBe("Airport Link Utilities");

    // Someone else saves the project meanwhile.
    const current = (await server.call("get_eps_tree")).ok as { projects: (Record<string, unknown> & { code: string; id: number; version: number })[] };
    const other = current.projects.find((x) => x.code === "RUH-02")!;
    const saved = await server.call("update_project", {
      id: other.id,
      version: other.version,
      input: { ...other, name: "Airport Link Utilities – Phase 2", start: null, completion: null },
    });
    expect(saved.ok).toBeTruthy();

    await d.getByLabel("Client").fill("Airports Company");
    await d.getByRole("button", { name: "Save" }).click();
    await expect
      .poll(() => p.getByTestId("conflict-notice").textContent())
      .toBe("Someone saved a newer copy. The latest data is shown — please apply your change again.");
    await expect.poll(() => d.getByLabel("Project name").inputValue()).toBe("Airport Link Utilities – Phase 2");
    await snap(p, "24-project-conflict");
    await d.getByLabel("Client").fill("Airports Company");
    await d.getByRole("button", { name: "Save" }).click();
    await expect.poll(() => d.count()).toBe(0);
    await expect.poll(() => p.getByTestId("eps-side").textContent()).toContain("Airports Company");
  });

  it("names what a project's deletion takes and asks for its code once an application was sent out", async () => {
    const p = page();
    const tree = (await server.call("get_eps_tree")).ok as { projects: { code: string; id: number }[] };
    const projectId = tree.projects.find((x) => x.code === "RUH-02")!.id;
    const version = async () => (await server.call("project_version_of", { projectId })).ok as number;
    const period = (await server.call("start_next_period", { projectId, version: await version(), cutoff: "2026-01-31" })).ok as number;
    expect(await server.call("transition_period", { periodId: period, version: await version(), action: "submit", on: "2026-02-03" })).toHaveProperty("ok");

    await treeProject("RUH-02").click();
    await p.getByTestId("eps-side").getByRole("button", { name: "Delete" }).click();
    const d = dialog("delete-project-dialog");
    await expect.poll(() => d.getByTestId("project-holdings").textContent()).toBe("With it goes 1 payment application (1 submitted).");
    const remove = d.getByRole("button", { name: "Delete project" });
    expect(await remove.isDisabled()).toBe(true);
    await d.getByLabel("Project code").fill("RUH-0");
    expect(await remove.isDisabled()).toBe(true);
    await d.getByLabel("Project code").fill("RUH-02");
    await remove.click();
    await expect.poll(() => treeProject("RUH-02").count()).toBe(0);
  });

  it("keeps the workspace project defaults in the admin preferences", async () => {
    const p = page();
    await chooseMenu(p, "Tools", "Admin preferences");
    const form = p.getByTestId("project-defaults");
    await form.waitFor();
    await form.getByLabel("Retention", { exact: true }).fill("150");
    await form.getByRole("button", { name: "Save project defaults" }).click();
    await expect.poll(() => p.getByTestId("defaults-error").textContent()).toBe("Retention must be between 0 and 100 %.");
    await form.getByLabel("Retention", { exact: true }).fill("5");
    await form.getByLabel("Day of the month").check();
    await form.getByLabel("Cut-off day").fill("25");
    await form.getByRole("button", { name: "Move Bill of quantities up" }).click();
    await form.getByRole("button", { name: "Save project defaults" }).click();
    await p.getByTestId("defaults-saved").waitFor();
    await snap(p, "25-project-defaults");
    const d = (await server.call("get_project_defaults")).ok as Record<string, unknown>;
    expect(d).toMatchObject({ retentionPct: "5", cutoffRule: "day-n", cutoffDay: 25 });
    expect(d.precedence).toEqual(["boq", "contract", "certificates", "cutoff", "baseline", "updates"]);
  });
});
