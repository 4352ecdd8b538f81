// Manpower attendance and expenses against the real back end: an
// administrator adds a position linked to a BoQ item and a staff member,
// types a month of attendance with one refused cell, records, edits and
// deletes an expense; a viewer-edition site member sees no write controls; a
// site engineer, who has no BoQ access, links an IR and an expense to an item
// and sees them listed by its reference; once the item is deleted, after a
// question naming those records (a milestone among them), they keep naming it
// and save, and the site
// engineer may not write the project file, which would carry the BoQ.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { existsSync } from "node:fs";
import { join } from "node:path";
import {
  addBillWithItem,
  addViewerMember,
  type Browser,
  callOk,
  chooseMenu,
  enterShell,
  openProject,
  openWindow,
  type Server,
  signIn,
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
type Month = { values: Record<string, string>; units: Record<string, Record<string, string>>; positions: { id: number; rate: string; itemId: number | null }[] };
type Expense = { description: string; actual: string; budget: string | null; status: string; costCategory: string };

beforeAll(async () => {
  ({ server, admin, projectId } = await startWithProject("RUH-11", "Ring Road Depot"));
  await addBillWithItem(
    server,
    projectId,
    { no: "1", name: "Preliminaries", kind: "prelims" },
    { ref: "P-1", description: "Site staff", unit: "week", qty: "52", rate: "1000" },
  );
  await addViewerMember(server, projectId, { name: "Sam Site", username: "sam", role: "site" });
  const siteEngineer = await ok<number>("create_user", {
    input: { name: "Sita Site", username: "sita", email: null, edition: "full", active: true, roles: ["site"] },
    tempPassword: "temporary pw 1",
  });
  const members = await ok<{ userId: number }[]>("list_project_members", { id: projectId });
  await ok("set_project_members", { id: projectId, userIds: [...members.map((m) => m.userId), siteEngineer] });
  browser = await signOutToBrowser(server);
});
afterAll(() => stopAll(browser, server));

const page = () => browser.page;

describe("manpower attendance and expenses", () => {
  it("adds a position and a staff member and saves a month with one refused cell", async () => {
    const p = page();
    await enterShell(p, server, admin);
    await openProject(p, "RUH-11");
    await openWindow(p, "attendance");

    await p.getByRole("button", { name: "New position" }).click();
    const pd = p.getByTestId("position-dialog");
    await pd.getByLabel("Title").fill(" Foreman ");
    await pd.getByRole("combobox", { name: /^Unit/ }).selectOption("week");
    await pd.getByLabel("Rate per unit").fill("1,250.5");
    await pd.getByLabel("BoQ item").selectOption({ label: "P-1 – Site staff" });
    await pd.getByLabel("Title").press("Enter");
    const position = p.locator('tr[data-position="Foreman"]');
    await position.waitFor();
    expect(await position.locator("td").allTextContents()).toEqual(["Foreman", "Week", "1,250.50", "P-1", "0.00"]);

    await p.getByRole("button", { name: "New staff member" }).click();
    const sd = p.getByTestId("staff-dialog");
    await sd.getByLabel("Name", { exact: true }).fill("Ali Hassan");
    await sd.getByLabel("ID no").fill("A-77");
    await sd.getByLabel("Start", { exact: true }).fill("2025-01-05");
    await sd.getByRole("button", { name: "Add staff member" }).click();
    await p.locator('tr[data-member="Ali Hassan"]').waitFor();
    expect(await p.locator('tr[data-member="Ali Hassan"] td').allTextContents()).toEqual(["Ali Hassan", "A-77", "Foreman", "2025-01-05", "", "EditDelete"]);

    const month = await p.getByLabel("Month", { exact: true }).inputValue();
    const cell = (day: string) => p.getByLabel(`Ali Hassan ${month}-${day}`, { exact: true });
    await cell("01").fill("1");
    await cell("02").fill("0.5");
    await cell("03").fill("40");
    await p.getByRole("button", { name: "Save attendance (3)" }).click();
    await expect.poll(() => p.getByTestId("window-error").textContent()).toBe("Units must be between 0 and 31.");
    expect(await cell("03").inputValue()).toBe("40");
    await cell("03").fill("1");
    await cell("03").press("Enter");
    await expect.poll(() => position.getByTestId("position-value").textContent()).toBe("3,126.25");
    expect(await p.getByRole("button", { name: /^Save attendance/ }).isDisabled()).toBe(true);
    const saved = await ok<Month>("attendance_month", { projectId, month });
    expect(Object.values(saved.units)[0]).toEqual({ [`${month}-01`]: "1", [`${month}-02`]: "0.5", [`${month}-03`]: "1" });
    expect(saved.positions[0]).toMatchObject({ rate: "1250.5" });
    await snap(p, "70-attendance");
  });

  it("records, edits and deletes an expense", async () => {
    const p = page();
    await openWindow(p, "expenses");
    await p.getByRole("button", { name: "New expense" }).click();
    const d = p.getByTestId("expense-dialog");
    await d.getByLabel("Date").fill("2025-03-31");
    await d.getByLabel("Category").selectOption({ label: "Plant" });
    await d.getByLabel("Description").fill("Crane hire");
    await d.getByLabel("Vendor").fill("Lift Co");
    await d.getByLabel("Actual").fill("1,234.565");
    await d.getByLabel("Status").selectOption("paid");
    await d.getByRole("button", { name: "Add expense" }).click();
    const row = p.locator('tr[data-expense="Crane hire"]');
    await row.waitFor();
    expect(await row.locator("td").allTextContents()).toEqual(["2025-03-31", "Plant", "Crane hire", "Lift Co", "", "", "", "1,234.57", "", "Paid"]);

    // Esc gives the focus back to the list the expense was opened from, Enter opens it again.
    const focused = () => p.evaluate(() => document.activeElement?.getAttribute("data-testid"));
    await row.dblclick();
    await d.waitFor();
    await p.keyboard.press("Escape");
    await d.waitFor({ state: "detached" });
    expect(await focused()).toBe("expense-list");
    await p.keyboard.press("Enter");
    await d.getByLabel("Actual").fill("2000");
    await d.getByLabel("Budget").fill("5,000");
    await d.getByRole("button", { name: "Save" }).click();
    await expect.poll(() => row.locator("td").nth(7).textContent()).toBe("2,000.00");
    expect(await ok<Expense[]>("list_expenses", { projectId })).toMatchObject([{ costCategory: "plant", actual: "2000.00", budget: "5000.00", status: "paid" }]);
    await snap(p, "71-expenses");

    await row.click();
    await p.getByRole("button", { name: "Delete expense" }).click();
    await p.getByTestId("confirm-dialog").getByRole("button", { name: "Delete expense" }).click();
    await expect.poll(() => row.count()).toBe(0);
    expect(await ok<Expense[]>("list_expenses", { projectId })).toEqual([]);
    await ok("save_expense", {
      projectId,
      version: await ok<number>("project_version_of", { projectId }),
      expense: { costCategory: "labour", description: "Night shift", vendor: "", docRef: "", date: "2025-04-01", actual: "10", status: "approved" },
    });
  });

  it("shows a viewer-edition member the month and the expenses without any write control", async () => {
    const p = page();
    await chooseMenu(p, "File", "Sign out");
    await signInFirstTime(p, "sam", "temporary pw 1", "site viewer 26");
    await openProject(p, "RUH-11");

    await openWindow(p, "attendance");
    await p.locator('tr[data-staff="Ali Hassan"]').waitFor();
    const att = p.getByTestId("attendance-window");
    for (const name of ["New position", "New staff member", "Edit", "Delete"]) expect(await att.getByRole("button", { name, exact: true }).count(), name).toBe(0);
    expect(await att.getByRole("button", { name: /^Save attendance/ }).count()).toBe(0);
    expect(await att.getByTestId("attendance-grid").locator("input").count()).toBe(0);

    await openWindow(p, "expenses");
    await p.locator('tr[data-expense="Night shift"]').waitFor();
    for (const name of ["New expense", "Edit expense", "Delete expense"]) expect(await p.getByRole("button", { name }).count(), name).toBe(0);
    await snap(p, "72-expenses-read-only");
    // An expense opens to be read, with Close alone.
    await p.locator('tr[data-expense="Night shift"]').dblclick();
    const e = p.getByTestId("expense-dialog");
    await expect.poll(async () => ((await e.getByTestId("read-only-reason").textContent()) ?? "").length > 0).toBe(true);
    expect(await e.locator(".dialog-foot button").allTextContents()).toEqual(["Close"]);
    expect(await e.getByLabel("Description").isDisabled()).toBe(true);
    await p.keyboard.press("Escape");
    await e.waitFor({ state: "detached" });
  });

  it("lets a site engineer link an IR and an expense to an item by its reference", async () => {
    const p = page();
    await chooseMenu(p, "File", "Sign out");
    await signInFirstTime(p, "sita", "temporary pw 1", "site engineer 26");
    await openProject(p, "RUH-11");

    // The reference shows from the window's first answer on: wait for it, not for time.
    await openWindow(p, "attendance");
    await expect.poll(() => p.locator('tr[data-position="Foreman"] td').nth(3).textContent()).toBe("P-1");

    await openWindow(p, "measurement");
    await p.getByRole("button", { name: "New IR" }).click();
    const ir = p.getByTestId("ir-dialog");
    await ir.getByLabel("IR no").fill("IR-9");
    await ir.getByLabel("BoQ item").selectOption({ label: "P-1 – Site staff" });
    await ir.getByLabel("IR date").fill("2025-03-07");
    await ir.getByLabel("IR no").press("Enter");
    await expect.poll(() => p.locator('tr[data-ir="IR-9"] td').nth(2).textContent()).toBe("P-1");

    await openWindow(p, "expenses");
    await p.getByRole("button", { name: "New expense" }).click();
    const d = p.getByTestId("expense-dialog");
    await d.getByLabel("Date").fill("2025-03-31");
    await d.getByLabel("Description").fill("Site cabin");
    await d.getByLabel("Actual").fill("500");
    await d.getByLabel("BoQ item").selectOption({ label: "P-1 – Site staff" });
    await d.getByRole("button", { name: "Add expense" }).click();
    await expect.poll(() => p.locator('tr[data-expense="Site cabin"] td').nth(5).textContent()).toBe("P-1");
    await snap(p, "73-site-engineer-links");
  });

  it("asks before deleting the item, naming the records that link to it, which keep naming it and save", async () => {
    const p = page();
    await chooseMenu(p, "File", "Sign out");
    await enterShell(p, server, admin);
    await openProject(p, "RUH-11");
    const item = (await ok<{ items: { id: number; ref: string }[] }>("load_boq", { projectId })).items.find((i) => i.ref === "P-1")!;
    const milestone = {
      id: null,
      no: "M1",
      description: "Cabin in place",
      itemId: item.id,
      plannedDate: null,
      achievedDate: null,
      evidence: "",
      evidenceRef: "",
      value: null,
      claimed: null,
      certified: null,
    };
    await ok("save_milestone", { projectId, version: await ok<number>("project_version_of", { projectId }), milestone });
    await openWindow(p, "boq");
    await p.locator(`[data-item="${item.id}"] [data-col="description"]`).click();
    await p.keyboard.press("Delete");
    const asked = p.getByTestId("delete-items-dialog");
    await expect
      .poll(() => asked.getByTestId("item-links").textContent())
      .toBe("1 expense, 1 inspection request, 1 manpower position and 1 milestone refer to it, and will show it as deleted.");
    await asked.getByRole("button", { name: "Delete", exact: true }).click();
    await expect.poll(async () => (await ok<{ items: unknown[] }>("load_boq", { projectId })).items.length).toBe(0);
    // The milestone names its item, which stays chosen and saves as it is.
    await openWindow(p, "milestone_payments");
    const m1 = p.locator('tr[data-milestone="M1"]');
    await expect.poll(() => m1.locator("td").nth(2).textContent()).toBe("P-1 (deleted)");
    await m1.click();
    await p.keyboard.press("Enter");
    const md = p.getByTestId("milestone-dialog");
    expect(await md.getByLabel("BOQ item").locator("option:checked").textContent()).toBe("P-1 – Site staff (deleted)");
    await md.getByLabel("Description").fill("Cabin handed over");
    await md.getByRole("button", { name: "Save" }).click();
    await expect.poll(() => m1.locator("td").nth(1).textContent()).toBe("Cabin handed over");
    expect((await ok<{ no: string; itemId: number | null }[]>("list_milestones", { projectId })).find((m) => m.no === "M1")?.itemId).toBe(item.id);

    await chooseMenu(p, "File", "Sign out");
    await signIn(p, "sita", "site engineer 26");
    await p.getByTestId("shell").waitFor();
    await openProject(p, "RUH-11");
    await openWindow(p, "attendance");
    await expect.poll(() => p.locator('tr[data-position="Foreman"] td').nth(3).textContent()).toBe("P-1 (deleted)");
    await openWindow(p, "measurement");
    await expect.poll(() => p.locator('tr[data-ir="IR-9"] td').nth(2).textContent()).toBe("P-1 (deleted)");
    await openWindow(p, "expenses");
    const row = p.locator('tr[data-expense="Site cabin"]');
    await expect.poll(() => row.locator("td").nth(5).textContent()).toBe("P-1 (deleted)");
    await row.dblclick();
    const d = p.getByTestId("expense-dialog");
    const chosen = d.getByLabel("BoQ item").locator("option:checked");
    expect(await chosen.textContent()).toBe("P-1 – Site staff (deleted)");
    await d.getByLabel("Actual").fill("650");
    await d.getByRole("button", { name: "Save" }).click();
    await expect.poll(() => row.locator("td").nth(7).textContent()).toBe("650.00");
    expect((await ok<{ description: string; itemId: number | null }[]>("list_expenses", { projectId })).find((e) => e.description === "Site cabin")?.itemId).toBe(
      item.id,
    );
    await snap(p, "74-deleted-item-links");

    // The project file would carry the BoQ, which a site engineer may not
    // read: said as the dialog opens on the project, before any file is chosen.
    await chooseMenu(p, "File", "Export .cvz…");
    const exp = p.getByTestId("export-cvz-dialog");
    await expect
      .poll(() => exp.getByTestId("cvz-refusal").textContent())
      .toBe("The project file would hold records you may not read: BOQ workspace, Milestone payment application. Writing it needs read access to each of them.");
    expect(await exp.getByRole("button", { name: "Save as…" }).isDisabled()).toBe(true);
    expect(await p.getByTestId("file-browser").count()).toBe(0);
    expect(existsSync(join(server.folder, "site.cvz"))).toBe(false);
  });
});
