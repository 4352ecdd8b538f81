// The shell once signed in: the command line, job progress, diagnostics, the
// menus' dialogs (the assistant's settings, the update check against a local
// update server) and the idle lock.
import { createHash, generateKeyPairSync, randomBytes, sign } from "node:crypto";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import type { AddressInfo } from "node:net";
import { dirname, join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { type Browser, chooseMenu, enterShell, openWindow, seedWorkspace, type Server, snap, startBrowser, startServer, stopAll, toolbarAction } from "./harness";
import { HOME } from "./launch";

let server: Server;
let browser: Browser;
let admin: { username: string; password: string };

beforeAll(async () => {
  server = await startServer();
  admin = await seedWorkspace(server);
  browser = await startBrowser();
});
afterAll(() => stopAll(browser, server));

// A release key, and a file signed with it as the minisign tool signs: the
// file's BLAKE2b-512 hash, then that signature with its trusted comment.
function releaseKey() {
  const { publicKey, privateKey } = generateKeyPairSync("ed25519");
  const id = randomBytes(8);
  const pk = Buffer.from(publicKey.export({ format: "jwk" }).x!, "base64url");
  const b64 = (...parts: Buffer[]) => Buffer.concat(parts).toString("base64");
  return {
    publicText: `untrusted comment: minisign public key\n${b64(Buffer.from("Ed"), id, pk)}\n`,
    sign(content: Buffer): string {
      const signature = sign(null, createHash("blake2b512").update(content).digest(), privateKey);
      const trusted = "timestamp:1760000000\tfile:corvane";
      const global = sign(null, Buffer.concat([signature, Buffer.from(trusted)]), privateKey);
      return `untrusted comment: signature from minisign secret key\n${b64(Buffer.from("ED"), id, signature)}\ntrusted comment: ${trusted}\n${b64(global)}\n`;
    },
  };
}

// An update server on 127.0.0.1: each release under a path of its own, as if
// each were a server of its own, so no remembered check stands in the way.
async function updateServer(releases: Record<string, { version: string; file: Buffer; signature: string }>) {
  const http = createServer((req, res) => {
    const [, release, rest] = /^\/([^/]+)\/(.*)$/.exec(req.url ?? "") ?? [];
    const r = releases[release];
    if (r && rest === "releases/update.json") {
      const url = `http://127.0.0.1:${port}/${release}/corvane-${r.version}`;
      res.end(JSON.stringify({ version: r.version, notes: "Faster valuations.", url, signature: r.signature }));
    } else if (r && rest === `corvane-${r.version}`) res.end(r.file);
    else res.writeHead(404).end();
  });
  await new Promise<void>((ok) => http.listen(0, "127.0.0.1", ok));
  const port = (http.address() as AddressInfo).port;
  return { base: `http://127.0.0.1:${port}`, close: () => new Promise((ok) => http.close(ok)) };
}

const activeKey = () => browser.page.getByTestId("active-window").getAttribute("data-key");

// Ctrl+K until the command line has the focus (the shell may still be
// settling just after sign-in), then the text.
async function commandLine(text: string) {
  const { page } = browser;
  await expect
    .poll(async () => {
      await page.keyboard.press("Control+k");
      return page.evaluate(() => document.activeElement?.getAttribute("aria-label"));
    })
    .toBe("Command line");
  await page.keyboard.type(text);
}

describe("shell", () => {
  it("opens windows from the command line: alias first, then titles", async () => {
    const { page } = browser;
    await enterShell(page, server, admin);

    await commandLine("ipc");
    const results = page.getByTestId("command-results").locator(".cmdline-title");
    await expect.poll(() => results.allTextContents()).toEqual(["Payment applications", "IPA / IPC calendar"]);
    await snap(page, "10-command-line");
    await page.keyboard.press("Enter");
    await expect.poll(activeKey).toBe("payment_applications");

    // Arrow keys choose another match.
    await commandLine("cost");
    await expect
      .poll(() => results.allTextContents())
      .toEqual(["Cost dashboard", "Cost report & CVR", "Expenses (actual cost)", "PS, schedule works & cost plus", "CVR – cost & value"]);
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("Enter");
    await expect.poll(activeKey).toBe("cost_report");

    await commandLine("zzz");
    await expect.poll(() => page.getByTestId("command-results").textContent()).toContain("No window matches");
    await page.keyboard.press("Escape");
    await expect.poll(activeKey).toBe("cost_report");
  });

  it("follows a background job in the status bar", async () => {
    const { page } = browser;
    const started = await page.evaluate(async (token) => {
      const res = await fetch("/invoke/start_export_self_check", { method: "POST", headers: { "X-Corvane-Token": token }, body: "{}" });
      return res.json();
    }, server.token);
    expect(typeof started.ok).toBe("string");
    const summary = page.getByTestId("job-summary");
    await expect.poll(() => summary.textContent()).toMatch(/^Export self-check: (done|failed)/);
    await summary.click();
    await page.getByTestId("job-list").waitFor();
    await snap(page, "11-job-progress");
    await page.getByRole("button", { name: "Clear finished" }).click();
    await expect.poll(() => summary.count()).toBe(0);
  });

  it("exports diagnostics through the in-page save dialog, asking before it replaces a file", async () => {
    const { page } = browser;
    const files = page.getByTestId("file-browser");
    const name = files.getByLabel("File name");
    const target = server.workspacePath("diagnostics.zip");
    const save = async () => {
      await chooseMenu(page, "Help", "Export diagnostics…");
      expect(await name.inputValue()).toMatch(/^corvane-diagnostics-\d{4}-\d{2}-\d{2}\.zip$/);
      // Starts beside the workspace, listing its folder; a name without its kind gets it.
      await expect.poll(() => files.getByLabel("Folder").inputValue()).toBe(dirname(target));
      await snap(page, "12-file-browser");
      await name.fill("diagnostics");
      await files.getByRole("button", { name: "Export", exact: true }).click();
    };
    await save();
    await expect.poll(() => page.getByTestId("status-message").textContent()).toBe(`Diagnostics saved to ${target}.`);
    expect(existsSync(target)).toBe(true);

    await save();
    const question = files.getByRole("alertdialog");
    await expect.poll(() => question.textContent()).toContain("diagnostics.zip: a file of that name exists — replace it?");
    await snap(page, "12-export-diagnostics-replace");
    await question.getByRole("button", { name: "Cancel" }).click();
    await files.getByRole("button", { name: "Export", exact: true }).click();
    await question.getByRole("button", { name: "Replace" }).click();
    await files.waitFor({ state: "detached" });
    await expect.poll(() => page.getByTestId("status-message").textContent()).toBe(`Diagnostics saved to ${target}.`);
  });

  it("opens menus from the keyboard", async () => {
    const { page } = browser;
    await page.keyboard.press("F10");
    await page.keyboard.press("ArrowDown");
    await expect.poll(() => page.getByRole("menu", { name: "File" }).isVisible()).toBe(true);
    await page.keyboard.press("ArrowRight");
    await page.keyboard.press("ArrowRight");
    await expect.poll(() => page.getByRole("menu", { name: "View" }).isVisible()).toBe(true);
    await snap(page, "13-menu");
    await page.keyboard.press("Escape");
    await expect.poll(() => page.getByRole("menu").count()).toBe(0);
  });

  it("opens the assistant's settings from Tools over the window in use", async () => {
    const { page } = browser;
    await chooseMenu(page, "Tools", "AI assistant settings…");
    const dialog = page.getByTestId("ai-settings");
    await expect.poll(() => dialog.getByLabel("Use the AI assistant").isVisible()).toBe(true);
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
    expect(await activeKey()).toBe("cost_report");
  });

  it("checks for updates: none configured, a signed update verified and saved, a bad signature refused", async () => {
    const { page } = browser;
    const dialog = page.getByTestId("update-dialog");
    const check = async () => {
      await chooseMenu(page, "Help", "Check for updates…");
      await dialog.waitFor();
    };
    await check();
    await expect.poll(() => dialog.textContent()).toContain("No update server is configured, so Corvane cannot look for updates.");
    await dialog.getByRole("button", { name: "Close" }).click();

    const key = releaseKey();
    const good = Buffer.from("corvane 99.0.0\n");
    const updates = await updateServer({
      good: { version: "99.0.0", file: good, signature: key.sign(good) },
      bad: { version: "99.0.1", file: good, signature: key.sign(Buffer.from("other bytes")) },
    });
    const config = join(server.folder, HOME, ".config", "corvane");
    const useServer = (release: string) => {
      mkdirSync(config, { recursive: true });
      writeFileSync(join(config, "updater.json"), JSON.stringify({ url: `${updates.base}/${release}`, publicKey: key.publicText }));
    };
    try {
      useServer("good");
      await check();
      await expect.poll(() => dialog.getByTestId("update-status").textContent()).toMatch(/^Corvane 99\.0\.0 is available; this is \d/);
      expect(await dialog.getByTestId("update-notes").textContent()).toBe("Faster valuations.");
      await dialog.getByRole("button", { name: "Download and install" }).click();
      const saved = join(config, "updates", "corvane-99.0.0");
      await expect
        .poll(() => dialog.getByTestId("update-done").textContent())
        .toBe(
          `Corvane 99.0.0 was downloaded and its signature verified. It was saved as ${saved}. Corvane serving a browser does not replace its own program. Install it from there.`,
        );
      expect(readFileSync(saved)).toEqual(good);
      await snap(page, "15-update-verified");
      await dialog.getByRole("button", { name: "Close" }).click();

      useServer("bad");
      await check();
      await expect.poll(() => dialog.getByTestId("update-status").textContent()).toMatch(/^Corvane 99\.0\.1 is available/);
      await dialog.getByRole("button", { name: "Download and install" }).click();
      await expect.poll(() => dialog.getByTestId("update-error").textContent()).toBe("The update's signature does not match the file. It was not installed.");
      expect(existsSync(join(config, "updates", "corvane-99.0.1"))).toBe(false);
      await page.keyboard.press("Escape");
      await dialog.waitFor({ state: "detached" });
    } finally {
      await updates.close();
    }
  });
});

describe("one page at a time", () => {
  it("lets a second tab take the page over and the first take it back", async () => {
    const { page } = browser;
    const second = await page.context().newPage();
    await second.goto(server.url);
    await second.getByTestId("shell").waitFor();
    await expect.poll(() => page.getByTestId("other-tab").textContent()).toContain("Corvane is open in another tab.");
    expect(await page.getByTestId("shell").count()).toBe(0);
    await page.getByRole("button", { name: "Use Corvane here" }).click();
    await page.getByTestId("shell").waitFor();
    await second.getByTestId("other-tab").waitFor();
    await second.close();
  });
});

describe("idle lock", () => {
  it("locks after the idle time, not while the user is active, and unlocks where the user was", async () => {
    const { page } = browser;
    // The page runs on a clock the test moves, so a slow step on a loaded
    // machine never counts as idle time.
    await page.clock.install();
    await page.goto(`${server.url}&idleMs=60000`);
    await page.getByTestId("shell").waitFor();
    await openWindow(page, "projects");
    // A dialog left open with a name half typed, which the unlock returns to.
    await toolbarAction(page, "EPS actions", "Add top-level node");
    const dialog = page.getByTestId("eps-name-dialog");
    await dialog.getByLabel("Name").fill("Northern region");

    // Activity keeps the session open well past the idle time.
    for (let i = 0; i < 4; i++) {
      await page.mouse.move(300 + i * 10, 300);
      await page.clock.fastForward("00:40");
    }
    expect(await page.getByTestId("lock-screen").count()).toBe(0);

    // Two minutes without a touch: past the idle time and the next check.
    await page.clock.fastForward("02:00");
    await page.getByTestId("lock-screen").waitFor();
    // The back end holds the session locked: nobody is signed in for commands.
    // The screen locks at once; the back end's lock is on its way meanwhile.
    await expect.poll(async () => (await server.call("current_session")).ok).toBeNull();
    await snap(page, "14-lock-screen");

    await page.getByLabel("Password", { exact: true }).fill("not the password");
    await page.getByRole("button", { name: "Unlock" }).click();
    await expect.poll(() => page.getByTestId("gate-error").textContent()).toBe("Incorrect username or password.");
    await page.getByLabel("Password", { exact: true }).fill(admin.password);
    await page.getByRole("button", { name: "Unlock" }).click();
    await expect.poll(() => page.getByTestId("lock-screen").count()).toBe(0);
    expect(await activeKey()).toBe("projects");
    await expect.poll(() => dialog.evaluate((d) => (document.activeElement as HTMLInputElement | null)?.closest("[role=dialog]") === d)).toBe(true);
    expect(await dialog.evaluate(() => (document.activeElement as HTMLInputElement).value)).toBe("Northern region");
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });

    // Locked again, a reload comes back to the lock screen, not to sign-in.
    await page.clock.fastForward("02:00");
    await page.getByTestId("lock-screen").waitFor();
    await page.reload();
    await page.getByTestId("lock-screen").waitFor();
    // Signing out instead leads to the sign-in screen.
    await page.getByRole("button", { name: "Sign out instead" }).click();
    await page.getByTestId("sign-in-screen").waitFor();
    expect((await server.call("current_session")).ok).toBeNull();
  });
});
