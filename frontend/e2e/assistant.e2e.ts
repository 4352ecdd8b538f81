// The AI assistant against the real back end: a server of this file's own
// whose credential store is a keyring on a private bus, and a model endpoint
// stubbed on the loopback address that records what it is sent. Settings are
// saved with a key, the first question asks for consent, the answer shows, a
// question on its way outlives a visit to another window, and a contract's
// particulars are read, ticked and applied to the terms.
import { spawn, type ChildProcess } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createServer, type Server as HttpServer } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  answerFileDialog,
  type Browser,
  callOk,
  createProject,
  enterShell,
  openProject,
  openWindow,
  seedWorkspace,
  type Server,
  serverAt,
  snap,
  startBrowser,
  textPdf,
  toolbarAction,
} from "./harness";
import { endServer, launchServer } from "./launch";

interface Recorded {
  headers: Record<string, string | string[] | undefined>;
  body: { model: string; messages: { role: string; content: string }[] };
}

const KEY = "sk-e2e-secret-1";
const PARTICULARS =
  '[{"key":"retention_pct","label":"Retention","value":"5 %","page":1},{"key":"vat_pct","label":"VAT","value":"15","page":1},' +
  '{"key":"contract_sum","label":"Contract price","value":"1000","page":1}]';

let folder: string;
let keyring: ChildProcess[] = [];
let model: HttpServer;
let modelUrl: string;
const seen: Recorded[] = [];
let server: Server;
let browser: Browser;
let admin: { username: string; password: string };

const wait = (ms: number) => new Promise((r) => setTimeout(r, ms));
// While set, the stub holds its answers until the test lets them go.
let held: Promise<void> | null = null;

// A session bus that activates nothing and an unlocked keyring on it, with
// HOME and the XDG folders inside this file's folder.
async function startKeyring(dir: string): Promise<string> {
  const env: Record<string, string> = { ...(process.env as Record<string, string>) };
  for (const [name, sub] of [
    ["HOME", "home"],
    ["XDG_RUNTIME_DIR", "run"],
    ["XDG_DATA_HOME", "data"],
    ["XDG_CONFIG_HOME", "config"],
    ["XDG_CACHE_HOME", "cache"],
  ]) {
    mkdirSync(join(dir, sub), { recursive: true, mode: 0o700 });
    env[name] = join(dir, sub);
  }
  const socket = join(dir, "run", "bus");
  writeFileSync(
    join(dir, "bus.conf"),
    `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN" "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:path=${socket}</listen><auth>EXTERNAL</auth><policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy></busconfig>`,
  );
  keyring.push(spawn("dbus-daemon", [`--config-file=${join(dir, "bus.conf")}`, "--nofork", "--nopidfile"], { env, stdio: "ignore" }));
  for (let i = 0; i < 100 && !existsSync(socket); i++) await wait(50);
  const address = `unix:path=${socket}`;
  const daemon = spawn("gnome-keyring-daemon", ["--foreground", "--unlock", "--components=secrets"], {
    env: { ...env, DBUS_SESSION_BUS_ADDRESS: address },
    stdio: ["pipe", "ignore", "ignore"],
  });
  daemon.stdin!.end("keyring-password");
  keyring.push(daemon);
  return address;
}

// The chat answer the stub gives: the particulars for a contract, else a
// sentence for a question.
function startModel(): Promise<string> {
  model = createServer((req, res) => {
    let text = "";
    req.on("data", (c: Buffer) => (text += c.toString()));
    req.on("end", async () => {
      await held;
      const body = JSON.parse(text) as Recorded["body"];
      seen.push({ headers: req.headers, body });
      const prompt = body.messages.find((m) => m.role === "user")?.content ?? "";
      const content = prompt.startsWith("From the contract below") ? `Here they are:\n${PARTICULARS}` : "The contract sum is not in the data given.";
      res.setHeader("Content-Type", "application/json");
      res.end(JSON.stringify({ choices: [{ message: { role: "assistant", content } }] }));
    });
  });
  return new Promise((ok) => model.listen(0, "127.0.0.1", () => ok(`http://127.0.0.1:${(model.address() as { port: number }).port}/v1/chat/completions`)));
}

async function ownServer(dir: string, bus: string): Promise<Server> {
  // The server takes the bus from the environment it starts with; the rest of
  // this worker's files keep theirs.
  const before = process.env.DBUS_SESSION_BUS_ADDRESS;
  process.env.DBUS_SESSION_BUS_ADDRESS = bus;
  const started = launchServer(dir);
  if (before === undefined) delete process.env.DBUS_SESSION_BUS_ADDRESS;
  else process.env.DBUS_SESSION_BUS_ADDRESS = before;
  const { url, child } = await started;
  return serverAt(url, dir, () => endServer(child, dir));
}

beforeAll(async () => {
  folder = mkdtempSync(join(tmpdir(), "corvane-e2e-ai-"));
  const bus = await startKeyring(join(folder, "keyring"));
  modelUrl = await startModel();
  server = await ownServer(join(folder, "server"), bus);
  admin = await seedWorkspace(server);
  await callOk(server, "login", admin);
  await createProject(server, "AI-01", "Tower");
  await callOk(server, "logout");
  writeFileSync(join(folder, "contract.pdf"), textPdf([{ lines: ["Retention: 5%", "VAT: 15%"] }]));
  browser = await startBrowser();
  await enterShell(browser.page, server, admin);
});

afterAll(async () => {
  await browser?.close();
  await server?.stop();
  await new Promise((r) => model?.close(r));
  for (const p of keyring.reverse()) p.kill("SIGTERM");
  rmSync(folder, { recursive: true, force: true });
});

const page = () => browser.page;

describe("the AI assistant", () => {
  it("saves the settings and keeps the key out of the page", async () => {
    await openProject(page(), "AI-01");
    await openWindow(page(), "ask_ai");
    await toolbarAction(page(), "AI assistant", "AI assistant settings…");
    const dialog = page().getByTestId("ai-settings");
    await dialog.getByLabel("Use the AI assistant").check();
    await dialog.getByLabel("Endpoint (https address of the service)").fill(modelUrl);
    await dialog.getByLabel("Model").fill("stub-model");
    await dialog.getByLabel("API key", { exact: true }).fill(KEY);
    await dialog.getByRole("button", { name: "Save" }).click();
    await dialog.waitFor({ state: "detached" });

    await toolbarAction(page(), "AI assistant", "AI assistant settings…");
    const stored = dialog.getByLabel("API key (stored — type to replace)");
    await expect.poll(() => stored.inputValue()).toBe("");
    await snap(page(), "assistant-settings");
    await dialog.getByRole("button", { name: "Cancel" }).click();
    const settings = await callOk<{ hasKey: boolean; enabled: boolean; consent: boolean }>(server, "get_ai_settings");
    expect(settings).toMatchObject({ enabled: true, hasKey: true, consent: false });
    expect(JSON.stringify(settings)).not.toContain(KEY);
  });

  it("asks for consent before the first question and then answers it", async () => {
    await page().getByLabel("Question").fill("What is the contract sum?");
    await page().getByRole("button", { name: "Ask", exact: true }).click();
    const consent = page().getByTestId("ai-consent");
    await expect.poll(() => consent.textContent()).toContain("Rate suggestions: the item's reference, description and unit");
    expect(seen).toHaveLength(0);
    await snap(page(), "assistant-consent");
    await consent.getByRole("button", { name: "I agree — send" }).click();
    await expect.poll(() => page().getByTestId("ai-answer").textContent()).toBe("The contract sum is not in the data given.");
    expect(seen).toHaveLength(1);
    expect(seen[0].headers.authorization).toBe(`Bearer ${KEY}`);
    expect(seen[0].body.model).toBe("stub-model");
    const user = seen[0].body.messages.find((m) => m.role === "user")!.content;
    expect(user.startsWith("Project: AI-01")).toBe(true);
    expect(user.endsWith("\n\nQuestion: What is the contract sum?")).toBe(true);
    expect(user).not.toContain("admin");

    // A question on its way when the user visits another window finishes
    // into its window, which shows it asking meanwhile.
    let release!: () => void;
    held = new Promise<void>((r) => (release = r));
    await page().getByLabel("Question").fill("Which bills are priced?");
    await page().getByRole("button", { name: "Ask", exact: true }).click();
    await openWindow(page(), "variations");
    await openWindow(page(), "ask_ai");
    expect(await page().getByLabel("Question").inputValue()).toBe("Which bills are priced?");
    expect(await page().getByRole("button", { name: "Asking…" }).isDisabled()).toBe(true);
    held = null;
    release();
    await expect.poll(() => page().getByTestId("ai-answer").textContent()).toBe("The contract sum is not in the data given.");
    expect(seen).toHaveLength(2);
  });

  it("reads a contract's particulars and applies the ticked ones", async () => {
    await page().getByRole("tab", { name: "Read contract" }).click();
    await page().getByRole("button", { name: "Choose a contract PDF…" }).click();
    await answerFileDialog(page(), join(folder, "contract.pdf"), "Read");
    const list = page().getByTestId("ai-particulars");
    await expect.poll(() => list.locator("tbody tr").count()).toBe(3);
    expect(seen).toHaveLength(3);
    await page().getByLabel("Apply VAT").uncheck();
    await snap(page(), "assistant-particulars");
    await page().getByRole("button", { name: "Apply", exact: true }).click();
    await expect
      .poll(() => page().getByTestId("ai-applied").textContent())
      .toBe("Applied to the terms: Retention %. Not applied: Contract price (not a contract term).");
    const projects = await callOk<{ projects: { id: number; code: string }[] }>(server, "get_eps_tree");
    const id = projects.projects.find((p) => p.code === "AI-01")!.id;
    const terms = await callOk<{ retentionPct: string; vatPct: string }>(server, "get_terms", { projectId: id });
    expect(terms.retentionPct).toBe("5");
    expect(terms.vatPct).not.toBe("15");
  });
});
