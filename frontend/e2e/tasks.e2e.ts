// The QS calendar, the forensic comparison, the consolidated BoQ and the
// checklist against the real back end: a weekly task made in the month's
// grid and one occurrence marked done; two applications compared; two open
// projects side by side with their currency total; a checklist tick still
// there after signing in again.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  addBillWithItem,
  type Browser,
  callOk,
  chooseMenu,
  createProject,
  enterShell,
  openProject,
  openWindow,
  type Server,
  signIn,
  signOutToBrowser,
  snap,
  startWithProject,
  stopAll,
} from "./harness";

let server: Server;
let browser: Browser;
let admin: { username: string; password: string };
let projectId = 0;
let first = 0;
let second = 0;

const ok = <T>(name: string, args: unknown = {}) => callOk<T>(server, name, args);
const version = (id = projectId) => ok<number>("project_version_of", { projectId: id });

// Two applications of the piling bill: 4 piles applied and certified, then 6 applied.
async function twoApplications(itemId: number) {
  first = await ok<number>("start_next_period", { projectId, version: await version(), cutoff: "2025-01-31" });
  const edit = (which: string, qty: string) => ({ itemId, which, qty, pct: null, thisPeriod: null });
  await ok("set_period_quantities", { periodId: first, version: await version(), edits: [edit("sub", "4")] });
  await ok("transition_period", { periodId: first, version: await version(), action: "submit", on: "2025-02-05" });
  await ok("set_period_quantities", { periodId: first, version: await version(), edits: [edit("appr", "4")] });
  await ok("transition_period", { periodId: first, version: await version(), action: "certify", on: "2025-02-10" });
  second = await ok<number>("start_next_period", { projectId, version: await version(), cutoff: "2025-02-28" });
  await ok("set_period_quantities", { periodId: second, version: await version(), edits: [edit("sub", "6")] });
}

// A money change as the tab shows it: thousands grouped, a rise with its sign.
function signed(change: string): string {
  const [whole, cents] = change.replace("-", "").split(".");
  const text = `${Number(whole).toLocaleString("en-US")}.${cents}`;
  return change.startsWith("-") ? `-${text}` : /[1-9]/.test(change) ? `+${text}` : text;
}

beforeAll(async () => {
  ({ server, admin, projectId } = await startWithProject("QS-01", "Tower"));
  const { itemId } = await addBillWithItem(
    server,
    projectId,
    { no: "1", name: "Piling" },
    { ref: "P-1", description: "Bored piles", unit: "nr", qty: "10", rate: "1250" },
  );
  await twoApplications(itemId);
  // A task given to a user since made inactive: the window names them so and a save keeps the link.
  const gil = { name: "Gil Gone", username: "gil", email: null, edition: "full", active: true, roles: ["payment"] };
  const gilId = await ok<number>("create_user", { input: gil, tempPassword: "temporary pass 1" });
  const task = {
    id: null,
    title: "Site walk",
    type: "task",
    repeat: "none",
    date: "2025-03-03",
    until: null,
    nonWorking: false,
    reminderDays: 0,
    assigneeId: gilId,
    notes: "",
  };
  await ok("save_qs_task", { projectId, version: await version(), task });
  await ok("update_user", { id: gilId, input: { ...gil, active: false } });
  const annex = await createProject(server, "QS-02", "Annex");
  await addBillWithItem(server, annex, { no: "1", name: "Civil" }, { ref: "C-1", description: "Blinding", unit: "m3", qty: "20", rate: "100" });
  browser = await signOutToBrowser(server);
});
afterAll(() => stopAll(browser, server));

const page = () => browser.page;
const pad = (n: number) => String(n).padStart(2, "0");
const now = new Date();
const month = `${now.getFullYear()}-${pad(now.getMonth() + 1)}`;

describe("QS tasks and the comparisons", () => {
  it("makes a weekly task in the month and marks one occurrence done", async () => {
    const p = page();
    await enterShell(p, server, admin);
    await openProject(p, "QS-01");
    await openWindow(p, "qs_calendar");
    const win = p.getByTestId("qs-calendar-window");
    await expect.poll(() => win.getByTestId("calendar-month").textContent()).toBe(month);

    await win.getByRole("button", { name: "New task" }).click();
    const d = p.getByTestId("task-dialog");
    await d.getByLabel("Title").fill("Valuation meeting");
    await d.getByLabel("Kind").selectOption({ label: "Meeting" });
    await d.getByLabel("Repeats").selectOption({ label: "Weekly" });
    await d.getByLabel("Date", { exact: true }).fill(`${month}-02`);
    await d.getByLabel(/May fall on a day off/).check();
    await d.getByRole("button", { name: "Save" }).click();
    await d.waitFor({ state: "detached" });

    const entry = (day: string) => win.locator(`td[data-date="${month}-${day}"] .qc-entry`);
    await expect.poll(() => entry("09").textContent()).toBe("Valuation meeting");
    expect(await entry("16").count()).toBe(1);
    expect(await win.locator('[data-testid="task-table"] tr[data-task="Valuation meeting"] td').nth(3).textContent()).toBe("Weekly");

    await entry("09").click();
    await expect.poll(() => entry("09").getAttribute("data-state")).toBe("done");
    expect(await entry("16").getAttribute("data-state")).not.toBe("done");
    await snap(p, "tasks-01-calendar");

    // The mark is stored: a month away and back shows it again.
    await win.getByRole("button", { name: "Next month" }).click();
    await win.getByRole("button", { name: "Previous month" }).click();
    await expect.poll(() => entry("09").getAttribute("data-state")).toBe("done");

    const walk = win.locator('[data-testid="task-table"] tr[data-task="Site walk"] td');
    await expect.poll(() => walk.nth(7).textContent()).toBe("A user no longer listed");
    await walk.first().dblclick();
    await expect.poll(() => d.getByLabel("Assigned to").evaluate((s: HTMLSelectElement) => s.selectedOptions[0]?.textContent)).toBe("A user no longer listed");
    await d.getByLabel("Title").fill("Site walk, east");
    await d.getByRole("button", { name: "Save" }).click();
    await d.waitFor({ state: "detached" });
    const walked = win.locator('[data-testid="task-table"] tr[data-task="Site walk, east"] td');
    await expect.poll(() => walked.nth(7).textContent()).toBe("A user no longer listed");
  });

  it("compares two applications", async () => {
    const p = page();
    await openWindow(p, "health_check");
    await p.getByRole("tab", { name: "Forensics" }).click();
    const win = p.getByTestId("health-window");
    await win.getByLabel("Application A").selectOption({ label: "No. 1 (2025-01-31)" });
    await win.getByLabel("Application B").selectOption({ label: "No. 2 (2025-02-28)" });
    const row = win.locator('[data-testid="forensic-rows"] tr[data-ref="P-1"] td');
    await expect.poll(() => row.nth(9).textContent()).toBe("+2,500.00");
    expect(await row.nth(4).textContent()).toBe("+2");
    await expect.poll(() => win.getByTestId("forensic-change").textContent()).toBe("+2,500.00");

    // On the certified basis the figures are the certified ones.
    const certified = await ok<{ totalChange: string }>("forensic_compare", { periodA: first, periodB: second, certified: true });
    await win.getByLabel("Basis").selectOption({ label: "Certified" });
    await expect.poll(() => win.getByTestId("forensic-change").textContent()).not.toBe("+2,500.00");
    expect(await win.getByTestId("forensic-change").textContent()).toBe(signed(certified.totalChange));
    await snap(p, "tasks-02-forensics");
  });

  it("consolidates two open projects and keeps a checklist tick", async () => {
    const p = page();
    await openProject(p, "QS-02");
    await openWindow(p, "open_projects");
    const win = p.getByTestId("open-projects-window");
    await expect.poll(() => win.locator('tr[data-bill="QS-01 1 Piling"] td').nth(4).textContent()).toBe("12,500.00");
    expect(await win.locator('tr[data-bill="QS-02 1 Civil"] td').nth(4).textContent()).toBe("2,000.00");
    expect(await win.locator('tr[data-currency="SAR"] td').nth(3).textContent()).toBe("14,500.00");
    await snap(p, "tasks-03-consolidated");

    await openWindow(p, "role_checklist");
    const list = p.getByTestId("checklist-window");
    await list.locator('li[data-window="boq"]').getByRole("checkbox").check();
    await expect.poll(() => list.getByTestId("checklist-progress").textContent()).toMatch(/^1 of \d+ done$/);
    await snap(p, "tasks-04-checklist");

    // Signed out and in again, the tick is read back from the user's settings.
    await chooseMenu(p, "File", "Sign out");
    await signIn(p, admin.username, admin.password);
    await p.getByTestId("shell").waitFor();
    await openWindow(p, "role_checklist");
    await expect.poll(() => p.getByTestId("checklist-window").locator('li[data-window="boq"]').getByRole("checkbox").isChecked()).toBe(true);
    await list.locator('li[data-window="boq"]').getByRole("button", { name: /^Open/ }).click();
    await p.locator('[data-testid="active-window"][data-key="boq"]').waitFor();
  });
});
