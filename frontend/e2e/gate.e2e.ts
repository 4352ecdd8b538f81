// The whole gate, from an empty isolated folder to the shell and back.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { type Browser, chooseMenu, type Server, shellReach, signIn, snap, startBrowser, startServer, stopAll } from "./harness";

let server: Server;
let browser: Browser;

beforeAll(async () => {
  server = await startServer();
  browser = await startBrowser();
});
afterAll(() => stopAll(browser, server));

const label = (name: string) => browser.page.getByLabel(name, { exact: true });
const button = (name: string) => browser.page.getByRole("button", { name, exact: true });

describe("gate", () => {
  it("creates a workspace with the offered defaults, refusing a bad currency first", async () => {
    const { page } = browser;
    await page.goto(server.url);
    await page.getByTestId("workspace-screen").waitFor();
    // The cookie is set: the token has left the address (and the history).
    expect(page.url()).toBe(`${server.origin}/`);
    // Nothing recent and nothing open: the screen starts on creating.
    expect(await label("Name").inputValue()).toBe("My company");
    expect(await label("Currency").inputValue()).toBe("SAR");
    expect(await label("Workspace file").inputValue()).toBe(server.workspacePath("Smoke.cvzdb"));
    await snap(page, "01-workspace-create");

    await label("Currency").fill("SA");
    await button("Create workspace").click();
    await expect.poll(() => page.getByTestId("workspace-error").textContent()).toBe("Currency must be a three-letter code, e.g. SAR.");
    await label("Currency").fill("sar");
    await button("Create workspace").click();
    await page.getByTestId("first-admin-screen").waitFor();
  });

  it("creates the first administrator, checking the two passwords itself", async () => {
    const { page } = browser;
    expect(await label("User name").inputValue()).toBe("admin");
    await label("Full name").fill("Ada Admin");
    await label("Password").fill("correct horse 1");
    await label("Repeat password").fill("correct horse 2");
    await button("Create administrator").click();
    await expect.poll(() => page.getByTestId("gate-error").textContent()).toBe("The two passwords do not match.");
    // The length rule is the back end's.
    await label("Password").fill("short");
    await label("Repeat password").fill("short");
    await button("Create administrator").click();
    await expect.poll(() => page.getByTestId("gate-error").textContent()).toBe("Passwords must be at least 10 characters.");
    await label("Password").fill("correct horse 1");
    await label("Repeat password").fill("correct horse 1");
    await snap(page, "02-first-admin");
    await button("Create administrator").click();
    await page.getByTestId("shell").waitFor();
  });

  it("shows the shell with every window an administrator may see", async () => {
    const { page } = browser;
    await page.getByTestId("start-page").waitFor();
    expect(await page.locator(".nav-item").count()).toBe(41);
    expect(await page.locator(".nav-stage-head").count()).toBe(8);
    await snap(page, "03-shell-start");
    // The administrator's Tools hold the admin preferences, and Reports the whole catalogue.
    const reach = await shellReach(page);
    expect(reach.tools).toEqual(["Ask AI", "Admin preferences", "AI assistant settings…", "Add demo projects"]);
    expect(reach.reports).toHaveLength(37);
    await page.locator('.nav-item[data-key="commercial_audit"]').click();
    const win = page.getByTestId("active-window");
    await expect.poll(() => win.getAttribute("data-key")).toBe("commercial_audit");
    expect(await win.locator("h1").textContent()).toBe("Commercial audit (AI)");
    await win.getByTestId("audit-window").waitFor();
    await snap(page, "04-shell-window");
  });

  it("keeps the session over a reload and signs out from the File menu", async () => {
    const { page } = browser;
    await page.reload();
    await page.getByTestId("shell").waitFor();
    // The window shown before the reload (F5) is shown again.
    await expect.poll(() => page.getByTestId("active-window").getAttribute("data-key")).toBe("commercial_audit");
    await chooseMenu(page, "File", "Sign out");
    await page.getByTestId("sign-in-screen").waitFor();
    await label("User name").fill("admin");
    await label("Password").fill("wrong password");
    await button("Sign in").click();
    await expect.poll(() => page.getByTestId("gate-error").textContent()).toBe("Incorrect username or password.");
    await snap(page, "05-sign-in");
    await signIn(page, "admin", "correct horse 1");
    await page.getByTestId("shell").waitFor();
  });

  it("walks a new user through the forced password change, with only the windows of their role", async () => {
    const { page } = browser;
    const made = await page.evaluate(async (token) => {
      const res = await fetch("/invoke/create_user", {
        method: "POST",
        headers: { "X-Corvane-Token": token },
        body: JSON.stringify({
          input: { name: "Sam Site", username: "sam", email: null, edition: "full", active: true, roles: ["site"] },
          tempPassword: "temporary pw 1",
        }),
      });
      return res.json();
    }, server.token);
    expect(made).toHaveProperty("ok");
    await chooseMenu(page, "File", "Sign out");
    await signIn(page, "sam", "temporary pw 1");
    await page.getByTestId("change-password-screen").waitFor();
    await label("Current password").fill("temporary pw 1");
    await label("New password").fill("site diary 2024");
    await label("Repeat new password").fill("site diary 2025");
    await button("Change password").click();
    await expect.poll(() => page.getByTestId("password-error").textContent()).toBe("The two passwords do not match.");
    await label("Repeat new password").fill("site diary 2024");
    await snap(page, "06-change-password");
    await button("Change password").click();
    await page.getByTestId("shell").waitFor();
    // The site engineer's role shows six windows; those it may only read say so.
    const keys = await page.locator(".nav-item").evaluateAll((els) => els.map((e) => e.getAttribute("data-key")));
    expect(keys).toEqual(["projects", "measurement", "attendance", "expenses", "role_checklist", "user_guide"]);
    expect(await page.locator('.nav-item[data-key="projects"] .nav-ro').count()).toBe(1);
    await snap(page, "07-shell-limited");
    expect(await shellReach(page)).toEqual({ windows: keys, tools: ["AI assistant settings…"], reports: null });
  });

  it("offers the recent workspace and reports a missing file word for word", async () => {
    const { page } = browser;
    await chooseMenu(page, "File", "Open workspace…");
    await page.getByTestId("workspace-screen").waitFor();
    expect(await page.locator(".recent-item").count()).toBe(1);
    const missing = server.workspacePath("Nowhere.cvzdb");
    await label("Workspace file").fill(missing);
    await snap(page, "08-workspace-open");
    await button("Open").click();
    await expect.poll(() => page.getByTestId("workspace-error").textContent()).toBe(`${missing} does not exist.`);
    // A failed open has closed the workspace: the screen now starts afresh.
    await page.locator(".recent-item").click();
    await page.getByTestId("sign-in-screen").waitFor();
  });
});
