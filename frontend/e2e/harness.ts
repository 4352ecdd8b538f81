// Gives each end-to-end file a `corvane --serve` with an empty isolated folder
// and a headless Chromium against it, and keeps screenshots of what the user
// saw when a test fails, or at each step when asked (E2E_SNAPSHOTS=1). The
// run starts a server per worker (slots.ts) and each worker a browser; a file
// gets its worker's server with nothing open and nothing on disk, and a
// browser context of its own. Outside such a run each file starts its own.
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { chromium, type Browser as Chromium, type BrowserContext, type Page } from "playwright-core";
import { inject } from "vitest";
import { ARTIFACTS, CHROMIUM, CHROMIUM_ARGS, endServer, HOME, ISOLATED, launchServer, LOGS, type Slot } from "./launch";

export { ARTIFACTS };

const VIEWPORT = { width: 1280, height: 800 };

export interface Envelope {
  ok?: unknown;
  error?: { kind: string; message: string; issued?: { fingerprint?: string } };
  rejected?: string;
}

export interface Server {
  url: string;
  origin: string;
  token: string;
  folder: string;
  // A workspace path inside the isolated folder.
  workspacePath(name: string): string;
  call(name: string, args?: unknown): Promise<Envelope>;
  stop(): Promise<void>;
}

// The server at `url` (with its token), whose files are in `folder`.
export function serverAt(url: string, folder: string, stop: () => Promise<void>): Server {
  const parsed = new URL(url);
  const token = parsed.searchParams.get("token") ?? "";
  return {
    url,
    origin: parsed.origin,
    token,
    folder,
    workspacePath: (name) => join(folder, ISOLATED, name),
    async call(name, args = {}) {
      const res = await fetch(`${parsed.origin}/invoke/${name}`, {
        method: "POST",
        headers: { "Content-Type": "application/json", "X-Corvane-Token": token },
        body: JSON.stringify(args),
      });
      return (await res.json()) as Envelope;
    },
    stop,
  };
}

// This worker's kept server and browser, when the run started them.
function slot(): Slot | undefined {
  const slots = inject("e2eSlots");
  const id = Number(process.env.VITEST_POOL_ID);
  return slots && id > 0 ? slots[(id - 1) % slots.length] : undefined;
}

function emptyFolder(folder: string, keep: string[] = []): void {
  for (const name of readdirSync(folder)) {
    if (!keep.includes(name)) rmSync(join(folder, name), { recursive: true, force: true });
  }
}

// Leaves the kept server as a fresh start finds it: nothing open, nobody
// signed in, no workspace, recent list or settings on disk, and none of the
// last file's own files. False when the server does not answer.
async function resetSlot(server: Server): Promise<boolean> {
  const closed = await server.call("close_workspace").catch(() => ({}) as Envelope);
  if (!("ok" in closed)) return false;
  emptyFolder(server.folder, [ISOLATED, HOME, LOGS]);
  emptyFolder(join(server.folder, ISOLATED));
  emptyFolder(join(server.folder, HOME));
  return true;
}

export async function startServer(): Promise<Server> {
  const kept = slot();
  if (kept) {
    // Stopping is the run's: the next file starts from the same server.
    const server = serverAt(kept.url, kept.folder, async () => {});
    if (await resetSlot(server)) return server;
  }
  const folder = mkdtempSync(join(tmpdir(), "corvane-e2e-"));
  const { url, child } = await launchServer(folder);
  return serverAt(url, folder, () => endServer(child, folder));
}

export interface Browser {
  page: Page;
  close(): Promise<void>;
}

// The pages this worker's files have open, for the picture of a failed test.
export const openPages = new Set<Page>();

async function pageOf(context: BrowserContext, close: () => Promise<void>): Promise<Browser> {
  const page = context.pages()[0] ?? (await context.newPage());
  page.setDefaultTimeout(15_000);
  openPages.add(page);
  return {
    page,
    close: async () => {
      openPages.delete(page);
      await close();
    },
  };
}

// The Chromium of a worker in the run, started for its first file and kept
// for the next (the worker runs file after file), driven from this process
// rather than through another; it ends with the worker. One that went away
// is started again for the next file.
let kept: Promise<Chromium> | undefined;
function workerChromium(): Promise<Chromium> {
  kept ??= chromium.launch({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS }).then((b) => {
    b.on("disconnected", () => (kept = undefined));
    return b;
  });
  return kept;
}

export async function startBrowser(): Promise<Browser> {
  if (slot()) {
    // A context of its own: no cookies, storage or pages of another file.
    const context = await (await workerChromium()).newContext({ viewport: VIEWPORT });
    return pageOf(context, () => context.close());
  }
  const profile = mkdtempSync(join(tmpdir(), "corvane-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    viewport: VIEWPORT,
    args: CHROMIUM_ARGS,
  });
  return pageOf(context, async () => {
    await context.close();
    rmSync(profile, { recursive: true, force: true });
  });
}

// Closes a file's browser and stops its server, whichever of the two was started.
export async function stopAll(browser: Browser | undefined, server: Server | undefined): Promise<void> {
  await browser?.close();
  await server?.stop();
}

// A picture of each step costs a sixth of the run's CPU time, so it is taken
// only when asked; a failed test's picture is always kept (failures.ts).
const SNAPSHOTS = process.env.E2E_SNAPSHOTS === "1";

export async function snap(page: Page, name: string): Promise<void> {
  if (SNAPSHOTS) await picture(page, name);
}

export async function picture(page: Page, name: string): Promise<void> {
  mkdirSync(ARTIFACTS, { recursive: true });
  // Let the fonts settle so the picture shows what a user sees.
  await page.evaluate(() => document.fonts.ready);
  await page.screenshot({ path: join(ARTIFACTS, `${name}.png`) });
}

// A workspace with its administrator, made through the commands so a test can
// start at the sign-in screen.
export async function seedWorkspace(server: Server, admin = { name: "Ada Admin", username: "admin", password: "correct horse 1" }) {
  const ws = await server.call("create_workspace", {
    path: server.workspacePath("Smoke.cvzdb"),
    name: "Harbour Works",
    country: "Saudi Arabia",
    currency: "SAR",
  });
  if (!ws.ok) throw new Error(JSON.stringify(ws));
  const s = await server.call("setup_first_admin", admin);
  if (!s.ok) throw new Error(JSON.stringify(s));
  await server.call("logout");
  return admin;
}

// A command's answer; any other envelope fails the test with the command's name.
export async function callOk<T>(server: Server, name: string, args: unknown = {}): Promise<T> {
  const r = await server.call(name, args);
  if (!("ok" in r)) throw new Error(`${name}: ${JSON.stringify(r)}`);
  return r.ok as T;
}

// A write that may move figures sent out, answered "Change" as the window
// does: sent plain, then, when refused with kind "issued", sent again with
// the fingerprint of the change the refusal named.
export async function callConfirmed<T>(server: Server, name: string, args: Record<string, unknown>): Promise<T> {
  const r = await server.call(name, args);
  const fingerprint = r.error?.kind === "issued" ? r.error.issued?.fingerprint : undefined;
  if (fingerprint) return callOk<T>(server, name, { ...args, confirmIssued: fingerprint });
  if (!("ok" in r)) throw new Error(`${name}: ${JSON.stringify(r)}`);
  return r.ok as T;
}

// A project under the root of the EPS, made by the signed-in administrator.
export async function createProject(server: Server, code: string, name: string): Promise<number> {
  const tree = await callOk<{ nodes: { id: number; parentId: number | null }[] }>(server, "get_eps_tree");
  const root = tree.nodes.find((n) => n.parentId === null)!;
  const project = await callOk<{ id: number }>(server, "create_project", {
    input: {
      epsNodeId: root.id,
      code,
      name,
      client: "",
      consultant: "",
      contractor: "",
      currency: "SAR",
      status: "active",
      contractType: "remeasured",
      start: null,
      completion: null,
    },
  });
  return project.id;
}

export interface ProjectStart {
  server: Server;
  admin: { name: string; username: string; password: string };
  projectId: number;
}

// The opening most files share: a server with a seeded workspace and one
// project, its administrator still signed in so the file can add its own data
// through the commands before `signOutToBrowser` ends the set-up.
export async function startWithProject(code: string, name: string): Promise<ProjectStart> {
  const server = await startServer();
  try {
    const admin = await seedWorkspace(server);
    await callOk(server, "login", admin);
    return { server, admin, projectId: await createProject(server, code, name) };
  } catch (e) {
    await server.stop();
    throw e;
  }
}

// Signs the set-up's user out and starts the browser, which the tests begin
// at the sign-in screen.
export async function signOutToBrowser(server: Server): Promise<Browser> {
  await callOk(server, "logout");
  return startBrowser();
}

// A viewer-edition user ("vera", an estimator, unless told) with the temporary
// password "temporary pw 1", made the project's only member.
export async function addViewerMember(server: Server, projectId: number, who = { name: "Vera Viewer", username: "vera", role: "estimator" }): Promise<void> {
  const id = await callOk<number>(server, "create_user", {
    input: { name: who.name, username: who.username, email: null, edition: "viewer", active: true, roles: [who.role] },
    tempPassword: "temporary pw 1",
  });
  await callOk(server, "set_project_members", { id: projectId, userIds: [id] });
}

// A bill (measured unless told) holding one item, made through the commands.
export async function addBillWithItem(
  server: Server,
  projectId: number,
  bill: { no: string; name: string; kind?: string },
  item: { ref: string; description: string; unit: string; qty: string; rate: string },
): Promise<{ billId: number; itemId: number }> {
  const made = await callOk<{ version: number; bills: { id: number; no: string }[] }>(server, "create_bill", {
    projectId,
    version: await callOk<number>(server, "project_version_of", { projectId }),
    bill: { no: bill.no, name: bill.name, kind: bill.kind ?? "measured", pay: null, methodOfMeasurement: "", notes: "", rule: null },
  });
  const billId = made.bills.find((b) => b.no === bill.no)!.id;
  const added = await callOk<{ items: { id: number; ref: string }[] }>(server, "add_boq_item", {
    projectId,
    version: made.version,
    item: { billId, afterId: null, parentId: null, ...item, isSummary: false },
  });
  return { billId, itemId: added.items.find((i) => i.ref === item.ref)!.id };
}

export async function signIn(page: Page, username: string, password: string): Promise<void> {
  await page.getByTestId("sign-in-screen").waitFor();
  await page.getByLabel("User name", { exact: true }).fill(username);
  await page.getByLabel("Password", { exact: true }).fill(password);
  await page.getByRole("button", { name: "Sign in" }).click();
}

// Signs in with a temporary password and sets the user's own at the prompt.
export async function signInFirstTime(page: Page, username: string, temporary: string, password: string): Promise<void> {
  await signIn(page, username, temporary);
  await page.getByTestId("change-password-screen").waitFor();
  await page.getByLabel("Current password").fill(temporary);
  await page.getByLabel("New password", { exact: true }).fill(password);
  await page.getByLabel("Repeat new password").fill(password);
  await page.getByRole("button", { name: "Change password" }).click();
  await page.getByTestId("shell").waitFor();
}

// Loads the page and signs in; the shell is showing when this returns.
export async function enterShell(page: Page, server: Server, user: { username: string; password: string }): Promise<void> {
  await page.goto(server.url);
  await signIn(page, user.username, user.password);
  await page.getByTestId("shell").waitFor();
}

// Opens a window from the navigator by its key and waits until it is the active one.
export async function openWindow(page: Page, key: string): Promise<void> {
  await page.locator(`.nav-item[data-key="${key}"]`).click();
  await page.locator(`[data-testid="active-window"][data-key="${key}"]`).waitFor();
}

// Opens a project from the EPS by its code.
export async function openProject(page: Page, code: string): Promise<void> {
  await openWindow(page, "projects");
  await page.locator(`.eps-project[data-project="${code}"]`).dblclick();
  await page.getByTestId("open-projects").filter({ hasText: code }).waitFor();
}

// A toolbar's action, from its button or, when it did not fit, from its "More" menu.
export async function toolbarAction(page: Page, toolbar: string, action: string): Promise<void> {
  const bar = page.getByRole("toolbar", { name: toolbar });
  const button = bar.getByRole("button", { name: action, exact: true });
  const more = bar.getByRole("button", { name: "More", exact: true });
  const menu = bar.getByRole("menu", { name: "More" });
  const entry = menu.getByRole("menuitem", { name: action, exact: true });
  // The bar lays itself out again as the window settles, so an action may
  // move between its buttons and the "More" menu while it is looked for.
  for (const end = Date.now() + 10_000; Date.now() < end; await page.waitForTimeout(100)) {
    if (await button.count()) return button.click();
    if (await entry.count()) return entry.click();
    if ((await more.count()) && !(await menu.count())) await more.click();
  }
  throw new Error(`"${action}" is neither a button of "${toolbar}" nor in its More menu.`);
}

// The entries of a menu of the menu bar, read with the menu open, then closed.
export async function menuEntries(page: Page, menu: string): Promise<string[]> {
  await page.locator(".menu-top", { hasText: menu }).click();
  const entries = await page.getByRole("menu", { name: menu }).getByRole("menuitem").allTextContents();
  await page.keyboard.press("Escape");
  await page.getByRole("menu", { name: menu }).waitFor({ state: "detached" });
  return entries;
}

// What the signed-in user reaches as the shell shows it: the navigator's
// windows, the Tools menu and, when the user may open Reports, the titles of
// the reports offered (the window is left open).
export async function shellReach(page: Page): Promise<{ windows: string[]; tools: string[]; reports: string[] | null }> {
  const windows = await page.locator(".nav-item").evaluateAll((els) => els.map((e) => e.getAttribute("data-key") ?? ""));
  const tools = await menuEntries(page, "Tools");
  if (!windows.includes("reports")) return { windows, tools, reports: null };
  await openWindow(page, "reports");
  const list = page.getByTestId("reports-window").getByRole("navigation", { name: "Reports" }).getByRole("button");
  await list.first().waitFor();
  return { windows, tools, reports: await list.allTextContents() };
}

// Chooses an entry of the menu bar by pointer.
export async function chooseMenu(page: Page, menu: string, entry: string): Promise<void> {
  await page.locator(".menu-top", { hasText: menu }).click();
  await page.getByRole("menu", { name: menu }).getByRole("menuitem", { name: entry, exact: true }).click();
}

// Answers the shell's in-page file dialog: a whole path typed as the file's name,
// confirmed at once (the browser takes it whether or not its folder is listed yet).
export async function answerFileDialog(page: Page, path: string, confirm: string): Promise<void> {
  const dialog = page.getByTestId("file-browser");
  await dialog.getByLabel("File name").fill(path);
  await dialog.getByRole("button", { name: confirm, exact: true }).click();
  await dialog.waitFor({ state: "detached" });
}

// A one-sheet workbook of inline texts, zipped by the system's zip tool. A
// text "=…" is a formula saved without its result, as a program that does not
// calculate writes it (the reader computes simple arithmetic again: a figure
// meant to stay unread calls a function it does not compute, PRODUCT).
export function writeSheetWorkbook(file: string, rows: string[][], sheet = "Sheet1"): void {
  const dir = file + ".parts";
  const col = (i: number) => String.fromCharCode(65 + i);
  const cell = (ref: string, t: string) => (t.startsWith("=") ? `<c r="${ref}"><f>${t.slice(1)}</f></c>` : `<c r="${ref}" t="inlineStr"><is><t>${t}</t></is></c>`);
  const cells = rows.map((r, ri) => `<row r="${ri + 1}">${r.map((t, ci) => cell(`${col(ci)}${ri + 1}`, t)).join("")}</row>`).join("");
  const ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  const rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  const parts: Record<string, string> = {
    "[Content_Types].xml":
      '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="xml" ContentType="application/xml"/><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/></Types>',
    "_rels/.rels": `<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="${rel}/officeDocument" Target="xl/workbook.xml"/></Relationships>`,
    "xl/workbook.xml": `<?xml version="1.0"?><workbook xmlns="${ns}" xmlns:r="${rel}"><sheets><sheet name="${sheet}" sheetId="1" r:id="rId1"/></sheets></workbook>`,
    "xl/_rels/workbook.xml.rels": `<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="${rel}/worksheet" Target="worksheets/sheet1.xml"/></Relationships>`,
    "xl/worksheets/sheet1.xml": `<?xml version="1.0"?><worksheet xmlns="${ns}"><sheetData>${cells}</sheetData></worksheet>`,
  };
  for (const [name, text] of Object.entries(parts)) {
    mkdirSync(dirname(join(dir, name)), { recursive: true });
    writeFileSync(join(dir, name), text);
  }
  execFileSync("zip", ["-q", "-r", file, "."], { cwd: dir });
}

// A text-only PDF: one line of Helvetica per entry, or an image and no text.
export function textPdf(pages: { lines: string[]; image?: boolean }[]): Buffer {
  const objects = ["<< /Type /Catalog /Pages 2 0 R >>", "", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"];
  const kids: string[] = [];
  for (const p of pages) {
    let text = p.lines.map((l, i) => `BT /F1 9 Tf 2 Tw 40 ${800 - 14 * i} Td (${l.replace(/[()\\]/g, "\\$&")}) Tj ET\n`).join("");
    if (p.image) text += "q 200 0 0 200 100 400 cm BI /W 2 /H 2 /BPC 8 /CS /G ID \x40\x80\xc0\xff EI Q\n";
    kids.push(`${objects.length + 1} 0 R`);
    objects.push(`<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> /Contents ${objects.length + 2} 0 R >>`);
    objects.push(`<< /Length ${Buffer.byteLength(text, "latin1")} >>\nstream\n${text}endstream`);
  }
  objects[1] = `<< /Type /Pages /Kids [${kids.join(" ")}] /Count ${pages.length} >>`;
  let out = "%PDF-1.4\n";
  const offsets = objects.map((o, i) => {
    const at = Buffer.byteLength(out, "latin1");
    out += `${i + 1} 0 obj\n${o}\nendobj\n`;
    return at;
  });
  const xref = Buffer.byteLength(out, "latin1");
  out += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n` + offsets.map((o) => `${String(o).padStart(10, "0")} 00000 n \n`).join("");
  out += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(out, "latin1");
}
