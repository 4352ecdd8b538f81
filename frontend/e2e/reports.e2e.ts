// Reports against the real back end: the catalogue by group, a certificate
// built for the latest application and switched to its Arabic edition, both
// exports through the background job, and a saved page setup; then every
// change, measurement and subcontract report, the cut-off reaching the
// engineering bill, and the final account in Arabic exported both ways; a
// subcontract QS is offered only the reports it can build.
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  addBillWithItem,
  answerFileDialog,
  type Browser,
  callOk,
  chooseMenu,
  enterShell,
  openProject,
  openWindow,
  type Server,
  shellReach,
  signInFirstTime,
  snap,
  startWithProject,
  stopAll,
  signOutToBrowser,
  toolbarAction,
} from "./harness";

let server: Server;
let browser: Browser;
let admin: { username: string; password: string };
let projectId = 0;

const ok = <T>(name: string, args: unknown = {}) => callOk<T>(server, name, args);
const version = () => ok<number>("project_version_of", { projectId });

beforeAll(async () => {
  ({ server, admin, projectId } = await startWithProject("RPT-01", "Corniche Tower"));
  await addBillWithItem(server, projectId, { no: "1", name: "Substructure" }, { ref: "1.1", description: "Excavation", unit: "m3", qty: "1200", rate: "45.5" });
  await ok("start_next_period", { projectId, version: await version(), cutoff: "2026-01-31" });
  const subcontractQs = await ok<number>("create_user", {
    input: { name: "Suki Subcon", username: "suki", email: null, edition: "full", active: true, roles: ["subcon"] },
    tempPassword: "temporary pw 1",
  });
  const members = await ok<{ userId: number }[]>("list_project_members", { id: projectId });
  await ok("set_project_members", { id: projectId, userIds: [...members.map((m) => m.userId), subcontractQs] });
  browser = await signOutToBrowser(server);
});
afterAll(() => stopAll(browser, server));

const page = () => browser.page;
const win = () => page().getByTestId("reports-window");
const doc = () => page().getByTestId("report-doc");
const report = (title: string) => win().getByRole("navigation", { name: "Reports" }).getByRole("button", { name: title, exact: true });

async function exportTo(action: string, file: string): Promise<void> {
  await toolbarAction(page(), "Report actions", action);
  await answerFileDialog(page(), file, "Export");
  await expect.poll(() => existsSync(file), { timeout: 30_000 }).toBe(true);
}

describe("reports", () => {
  it("builds, goes Arabic, exports and keeps a page setup", async () => {
    const p = page();
    await enterShell(p, server, admin);
    await openProject(p, "RPT-01");
    await openWindow(p, "reports");
    await expect.poll(() => win().getByLabel("Project").locator("option:checked").textContent()).toBe("RPT-01 — Corniche Tower");
    expect(await win().locator(".rp-group h4").allTextContents()).toEqual(expect.arrayContaining(["BOQ", "Payment", "Change", "Registers", "Pre-contract"]));

    await report("BOQ summary by bill").click();
    await expect.poll(() => doc().locator("h2").textContent()).toBe("BOQ summary by bill");
    await expect.poll(() => doc().locator("tbody tr").first().locator("td").allTextContents()).toEqual(["1", "Substructure", "1", "54,600.00"]);
    expect(await doc().locator("tfoot td").allTextContents()).toEqual(["Total", "", "", "54,600.00"]);

    await report("Interim payment certificate").click();
    await expect.poll(() => doc().locator(".rp-subtitle").textContent()).toBe("No. 1");
    expect(await win().getByLabel("Application").locator("option:checked").textContent()).toBe("No. 1 (2026-01-31)");
    await expect.poll(() => doc().locator("tr.rb-strong").count()).toBe(3);
    await win().getByLabel("Language").selectOption("ar");
    await expect.poll(() => doc().locator("h2").textContent()).toBe("شهادة الدفع المرحلية");
    expect(await page().getByTestId("report-blocks").getAttribute("dir")).toBe("rtl");
    expect(await doc().locator("tbody tr").first().locator("td").first().textContent()).toBe("A  الأعمال المنفذة");
    expect(await doc().locator("tbody td.num").first().getAttribute("dir")).toBe("ltr");
    await snap(p, "reports-01-arabic");

    const xlsx = join(server.folder, "ipc.xlsx");
    await exportTo("Export Excel…", xlsx);

    const pdf = join(server.folder, "ipc.pdf");
    await exportTo("Export PDF…", pdf);
    expect(readFileSync(pdf).subarray(0, 5).toString()).toBe("%PDF-");

    await toolbarAction(p, "Report actions", "Page setup…");
    const dialog = p.getByTestId("page-setup-dialog");
    await expect.poll(() => dialog.getByLabel("Margin").inputValue()).toBe("15");
    await dialog.getByLabel("Paper").selectOption("a3");
    await dialog.getByLabel("Company").fill("Gulf Builders");
    await dialog.getByRole("button", { name: "Save" }).click();
    await dialog.waitFor({ state: "detached" });
    expect(await ok("get_page_setup")).toMatchObject({ paper: "a3", company: "Gulf Builders", marginMm: 15, logo: null });
  });
  it("builds the change, measurement and subcontract reports and exports the Arabic final account", async () => {
    const p = page();
    await win().getByLabel("Language").selectOption("en");
    for (const title of [
      "Variation register",
      "Variations — line detail",
      "Provisional and prime cost sums statement",
      "Milestone schedule",
      "Engineering services — stage progress",
      "Inspection request log",
      "Measurement sheets",
      "Expenses (actual cost)",
      "Subcontract summary",
      "Subcontract statements",
      "Final account statement",
    ]) {
      await report(title).click();
      await expect.poll(() => doc().locator("h2").textContent(), { message: title }).toBe(title);
    }
    // No application is certified yet: the works are worth nothing so far.
    await expect.poll(() => doc().locator("tbody tr").first().locator("td").allTextContents()).toEqual(["Original contract", "54,600.00"]);
    expect(await doc().locator("tfoot td").first().textContent()).toBe("Final account");

    await report("Engineering services — stage progress").click();
    await win().getByLabel("Cut-off").fill("2026-01-31");
    await win().getByLabel("Cut-off").blur();
    await expect.poll(() => doc().locator(".rb-fields dd").nth(1).textContent()).toBe("2026-01-31");

    await report("Final account statement").click();
    await expect.poll(() => doc().locator("h2").textContent()).toBe("Final account statement");
    await win().getByLabel("Language").selectOption("ar");
    await expect.poll(() => doc().locator("h2").textContent()).toBe("بيان الحساب الختامي");
    expect(await page().getByTestId("report-blocks").getAttribute("dir")).toBe("rtl");
    expect(await doc().locator("tbody tr").first().locator("td").first().textContent()).toBe("العقد الأصلي");

    const xlsx = join(server.folder, "final-account.xlsx");
    await exportTo("Export Excel…", xlsx);
    const pdf = join(server.folder, "final-account.pdf");
    await exportTo("Export PDF…", pdf);
    expect(readFileSync(pdf).subarray(0, 5).toString()).toBe("%PDF-");
    await snap(p, "reports-02-final-account-arabic");
  });

  it("offers a subcontract QS only the reports it can build", async () => {
    const p = page();
    await chooseMenu(p, "File", "Sign out");
    await signInFirstTime(p, "suki", "temporary pw 1", "subcontract qs 26");
    await openProject(p, "RPT-01");
    // The IR log and measurement sheets take the BoQ's references, which the role may not read.
    const reach = await shellReach(p);
    expect(reach.tools).toEqual(["AI assistant settings…"]);
    expect(reach.reports).toEqual(["Interim payment certificate", "Payment application — item valuation", "Subcontract summary", "Subcontract statements"]);
    await report("Subcontract summary").click();
    await expect.poll(() => doc().locator("h2").textContent()).toBe("Subcontract summary");
  });
});
