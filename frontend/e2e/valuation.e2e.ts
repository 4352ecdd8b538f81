// Payment applications against the real back end: an administrator opens an
// application, fills its applied quantity in the grid, submits and certifies
// it and exports its certificate, the edit applied without loading the
// window again; changes a rate and the terms, which leave the certificate as
// issued in the window and on the dashboard; records and deletes a payment; reads the valuation basis;
// changes the cut-off rule from the Project menu, over another program's
// change of the terms, and exports the calendar,
// whose total, as the payment log's, leaves out a submitted application's J;
// deletes a past certificate chosen in the list. A viewer-edition member
// sees the same windows without a way to change anything; a payment QS reads
// the contract's terms, which only writers of projects save.
import { existsSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { money } from "../src/lib/decimalText";
import {
  addBillWithItem,
  addViewerMember,
  answerFileDialog,
  type Browser,
  callConfirmed,
  callOk,
  chooseMenu,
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
  toolbarAction,
} from "./harness";

let server: Server;
let browser: Browser;
let admin: { username: string; password: string };
let projectId = 0;
let itemId = 0;

const ok = <T>(name: string, args: unknown = {}) => callOk<T>(server, name, args);
const confirmedOk = <T>(name: string, args: Record<string, unknown>) => callConfirmed<T>(server, name, args);
type Periods = { periods: { id: number; no: number; status: string; certified: string | null; paid: string; outstanding: string }[]; nextCutoff: string };

beforeAll(async () => {
  ({ server, admin, projectId } = await startWithProject("DMM-31", "Jubail Quay"));
  ({ itemId } = await addBillWithItem(
    server,
    projectId,
    { no: "1", name: "Piling" },
    { ref: "P-1", description: "Bored piles", unit: "nr", qty: "10", rate: "1250" },
  ));
  // A payment QS on the viewer edition, member of the project, and one on the full edition.
  await addViewerMember(server, projectId, { name: "Pam Viewer", username: "pam", role: "payment" });
  const paul = await ok<number>("create_user", {
    input: { name: "Paul Payment", username: "paul", email: null, edition: "full", active: true, roles: ["payment"] },
    tempPassword: "temporary pw 1",
  });
  const members = await ok<{ userId: number }[]>("list_project_members", { id: projectId });
  await ok("set_project_members", { id: projectId, userIds: [...members.map((m) => m.userId), paul] });
  browser = await signOutToBrowser(server);
});
afterAll(() => stopAll(browser, server));

const page = () => browser.page;
// The server's one session is the browser's: calls made meanwhile run as the signed-in user.
const periods = () => ok<Periods>("list_periods", { projectId });
const status = () => page().getByTestId("status-message").textContent();

describe("payment applications", () => {
  it("carries an application from draft to certified and paid, and exports it", async () => {
    const p = page();
    await enterShell(p, server, admin);
    await openProject(p, "DMM-31");
    await openWindow(p, "payment_applications");

    const next = (await p.getByTestId("next-cutoff").textContent()) ?? "";
    await p.getByRole("button", { name: "New application" }).click();
    const n = p.getByTestId("new-application-dialog");
    expect(next).toContain(await n.getByLabel("Cut-off").inputValue());
    await n.getByLabel("Cut-off").press("Enter");
    await p.locator('tr[data-no="1"][data-status="draft"]').waitFor();

    // The applied quantity to date, typed in the grid: the edit's answer
    // shows the value and the amount due without loading the list or the
    // application again.
    const asked: string[] = [];
    const listen = (r: { url(): string }) => asked.push(new URL(r.url()).pathname);
    p.on("request", listen);
    const sub = p.locator(`[data-item="${itemId}"] [data-col="udf:sub"]`);
    await sub.dblclick();
    await p.keyboard.press("Control+A");
    await p.keyboard.type("4");
    await p.keyboard.press("Enter");
    await expect.poll(() => p.locator(`[data-item="${itemId}"] [data-col="udf:subValue"]`).textContent()).toBe("5,000.00");
    await expect.poll(() => p.locator('[data-testid="certificate-lines"] tr[data-line="A"] td').nth(2).textContent()).toBe("5,000.00");
    const due = (await ok<{ applied: { j: string } }>("get_period", { periodId: (await periods()).periods[0].id })).applied.j;
    const shownDue = await p.locator('[data-testid="certificate-lines"] tr[data-line="J"] td').nth(2).textContent();
    expect(shownDue?.replace(/,/g, "")).toBe(due);
    expect(await p.locator('tr[data-no="1"] td').nth(6).textContent()).toBe(shownDue);
    p.off("request", listen);
    expect(asked.filter((u) => u.endsWith("/set_period_quantities"))).toHaveLength(1);
    expect(asked.filter((u) => u.endsWith("/list_periods") || u.endsWith("/get_period"))).toEqual([]);
    // The bill's band carries its applied value under "Applied value".
    const grid = p.getByTestId("application-grid");
    const band = grid.locator(".boq-band-total").first();
    expect(await band.textContent()).toBe("5,000.00");
    expect((await band.boundingBox())?.x).toBe((await grid.locator('.boq-th[data-col="udf:subValue"]').boundingBox())?.x);
    await snap(p, "90-application-draft");

    for (const move of ["Submit", "Certify"]) {
      await toolbarAction(p, "Application actions", move);
      const d = p.getByTestId("move-dialog");
      await d.getByLabel("Date").fill("2026-01-05");
      await d.getByRole("button", { name: move, exact: true }).click();
      await d.waitFor({ state: "detached" });
    }
    await p.locator('tr[data-no="1"][data-status="certified"]').waitFor();
    expect((await periods()).periods[0]).toMatchObject({ status: "certified", certified: "3750.00" });

    const ipc = join(server.folder, "ipc 1.xlsx");
    await toolbarAction(p, "Application actions", "Export to Excel…");
    await answerFileDialog(p, ipc, "Export");
    await expect.poll(status).toBe("Exported ipc 1.xlsx.");
    expect(existsSync(ipc)).toBe(true);

    // A rate and the terms changed after issuing leave the certificate as
    // issued, in the window and on the dashboard.
    const issuedJ = () => p.locator('[data-testid="certificate-lines"] tr[data-line="J"] td').nth(3).textContent();
    expect(await issuedJ()).toBe("3,750.00");
    await confirmedOk("edit_boq_cells", {
      projectId,
      version: await ok<number>("project_version_of", { projectId }),
      edits: [{ itemId, field: "rate", value: "1400" }],
    });
    const terms = await ok<Record<string, unknown>>("get_terms", { projectId });
    await ok("update_terms", { projectId, version: await ok<number>("project_version_of", { projectId }), terms: { ...terms, retentionPct: "2", vatPct: "5" } });
    const reloaded = p.waitForResponse((r) => r.url().endsWith("/get_period"));
    await p.getByRole("toolbar", { name: "Application actions" }).getByTitle("Refresh").click();
    await reloaded;
    expect(await issuedJ()).toBe("3,750.00");
    await openWindow(p, "dashboard");
    const dash = p.getByTestId("dashboard-window");
    await dash.getByLabel("Cut-off", { exact: true }).selectOption({ index: 1 });
    await expect.poll(() => dash.getByTestId("tile-outstanding").locator(".dash-tile-value").textContent()).toBe("3,750.00");

    // A payment recorded, then deleted after confirmation.
    await openWindow(p, "payment_log");
    // Until an application is chosen the hint says what "Record payment…" waits for.
    await expect.poll(() => p.getByTestId("payment-hint").textContent()).toBe("Choose a certified application in the list to record a payment against it.");
    expect(await p.getByRole("button", { name: "Record payment…" }).isDisabled()).toBe(true);
    await p.locator('[data-testid="payment-status"] tr[data-no="1"]').click();
    expect(await p.getByTestId("payment-hint").count()).toBe(0);
    await p.getByRole("button", { name: "Record payment…" }).click();
    const pay = p.getByTestId("payment-dialog");
    // The amount still to be paid is offered, with its separators.
    expect(await pay.getByLabel("Amount").inputValue()).toBe(money((await periods()).periods[0].outstanding));
    await pay.getByLabel("Amount").fill("3,750");
    await pay.getByLabel("Date").fill("2026-02-01");
    await pay.getByLabel("Amount").press("Enter");
    await p.locator('[data-testid="payment-status"] tr[data-no="1"][data-status="paid"]').waitFor();
    await snap(p, "91-payment-log");
    await p.getByTestId("payment-list").getByRole("button", { name: "Delete" }).click();
    await p.getByTestId("confirm-dialog").getByRole("button", { name: "Delete" }).click();
    await p.locator('[data-testid="payment-status"] tr[data-no="1"][data-status="certified"]').waitFor();
    expect(await p.getByTestId("payment-list").count()).toBe(0);

    // A payment another program records while the dialog is open: the save
    // meets the newer copy, and the amount offered follows what is now
    // outstanding while the reference typed stays.
    await p.getByRole("button", { name: "Record payment…" }).click();
    const v = () => ok<number>("project_version_of", { projectId });
    await ok("add_payment", { periodId: (await periods()).periods[0].id, version: await v(), date: "2026-01-20", amount: "1000", reference: "" });
    await pay.getByLabel("Reference").fill("TT-7");
    await pay.getByRole("button", { name: "Record payment" }).click();
    await pay.getByTestId("conflict-notice").waitFor();
    const left = (await periods()).periods[0].outstanding;
    await expect.poll(() => pay.getByLabel("Amount").inputValue()).toBe(money(left));
    expect(await pay.getByLabel("Reference").inputValue()).toBe("TT-7");
    await pay.getByRole("button", { name: "Cancel" }).click();
    const other = (await ok<{ id: number }[]>("list_payments", { projectId }))[0];
    await ok("delete_payment", { paymentId: other.id, version: await v() });

    await openWindow(p, "valuation_basis");
    await expect.poll(() => p.locator('[data-testid="basis-rows"] tbody tr').count()).toBe(11);
    expect(await p.locator('tr[data-basis="remeasure"] td').nth(2).textContent()).toBe("1");

    // The cut-off rule, from the Project menu.
    await chooseMenu(p, "Project", "Contract terms");
    const t = p.getByTestId("terms-dialog");
    await t.getByLabel("Day of the month").check();
    await t.getByLabel("Cut-off day").fill("25");
    // Meanwhile another program changes another term: the save meets the
    // newer copy, which the dialog shows with the cut-off typed here kept over
    // it, and the second save stores both.
    const before = await ok<Record<string, unknown>>("get_terms", { projectId });
    await ok("update_terms", {
      projectId,
      version: await ok<number>("project_version_of", { projectId }),
      terms: { ...before, methodOfMeasurement: "Measured as built" },
    });
    await t.getByRole("button", { name: "Save terms" }).click();
    await expect
      .poll(() => t.getByTestId("conflict-notice").textContent())
      .toBe("Someone saved a newer copy. The latest data is shown, and what you typed is kept — save again to apply it.");
    await expect.poll(() => t.getByLabel("Method of measurement").inputValue()).toBe("Measured as built");
    expect(await t.getByLabel("Cut-off day").inputValue()).toBe("25");
    await t.getByRole("button", { name: "Save terms" }).click();
    await t.waitFor({ state: "detached" });
    expect(await ok("get_terms", { projectId })).toMatchObject({ cutoffRule: "day-n", cutoffDay: 25, methodOfMeasurement: "Measured as built" });
    await expect.poll(() => p.getByTestId("next-cutoff").textContent()).toContain("-25");
    expect(await p.getByTestId("calendar-total").locator("td").nth(4).textContent()).toBe("3,750.00");

    const calendar = join(server.folder, "calendar.xlsx");
    await p.getByRole("button", { name: "Export to Excel…" }).click();
    await answerFileDialog(p, calendar, "Export");
    await expect.poll(status).toBe("Exported calendar.xlsx.");
    expect(existsSync(calendar)).toBe(true);

    // A submitted application's certified side is still being worked on: the
    // calendar and the payment log show and add its J only once it is certified.
    const second = await ok<number>("start_next_period", { projectId, version: await v(), cutoff: null });
    await ok("set_period_quantities", { periodId: second, version: await v(), edits: [{ itemId, which: "sub", qty: "6", thisPeriod: null, pct: null }] });
    await ok("transition_period", { periodId: second, version: await v(), action: "submit", on: null });
    expect((await periods()).periods[1].certified).not.toBe("0.00");
    await p.getByRole("toolbar", { name: "Calendar actions" }).getByTitle("Refresh").click();
    const secondRow = p.locator('[data-testid="calendar"] tr[data-no="2"] td');
    await expect.poll(() => secondRow.nth(2).textContent()).toBe("Submitted");
    expect(await secondRow.nth(4).textContent()).toBe("");
    expect(await p.getByTestId("calendar-total").locator("td").nth(4).textContent()).toBe("3,750.00");
    await openWindow(p, "payment_log");
    await p.locator('[data-testid="payment-status"] tr[data-no="2"]').waitFor();
    expect(await p.locator('[data-testid="payment-status"] tr[data-no="2"] td').nth(2).textContent()).toBe("");
    expect(await p.getByTestId("status-total").locator("td").nth(1).textContent()).toBe("3,750.00");

    // The project's currency changes: the certificate keeps the one it was
    // issued in, the submitted application takes the new one, and each
    // currency has a total of its own.
    const setCurrency = async (currency: string) => {
      const tree = await ok<{ projects: { id: number; version: number; [key: string]: unknown }[] }>("get_eps_tree");
      const {
        epsNodeId,
        code,
        name,
        client,
        consultant,
        contractor,
        status: state,
        contractType,
        start,
        completion,
      } = tree.projects.find((x) => x.id === projectId)!;
      const input = { epsNodeId, code, name, client, consultant, contractor, currency, status: state, contractType, start, completion };
      await confirmedOk("update_project", { id: projectId, version: await v(), input });
    };
    await setCurrency("USD");
    await p.getByRole("toolbar", { name: "Payment actions" }).getByTitle("Refresh").click();
    const currencyCells = (testId: string) => p.locator(`[data-testid="${testId}"] tbody tr td:nth-child(3)`).allTextContents();
    await expect.poll(() => currencyCells("payment-status")).toEqual(["SAR", "USD"]);
    const totals = p.getByTestId("status-total");
    expect(await totals.evaluateAll((rows) => rows.map((r) => [r.getAttribute("data-currency"), r.children[2]?.textContent]))).toEqual([
      ["SAR", "3,750.00"],
      ["USD", "0.00"],
    ]);
    await openWindow(p, "ipc_calendar");
    await p.getByRole("toolbar", { name: "Calendar actions" }).getByTitle("Refresh").click();
    await expect.poll(() => p.locator('[data-testid="calendar"] tbody tr td:nth-child(4)').allTextContents()).toEqual(["SAR", "USD"]);
    expect(await p.getByTestId("calendar-total").evaluateAll((rows) => rows.map((r) => r.getAttribute("data-currency")))).toEqual(["SAR", "USD"]);
    await setCurrency("SAR");

    // Back to one application, as the next flow starts from.
    await ok("transition_period", { periodId: second, version: await v(), action: "reopen", on: null });
    await ok("delete_period", { periodId: second, version: await v() });
  });

  it("deletes the chosen application only when it is the last and a draft or a past certificate", async () => {
    const p = page();
    const version = await ok<number>("project_version_of", { projectId });
    const hist = { wd: "100", vo: "0", claims: "0", mos: "0", gross: "100", ret: "0", adv: "0", ded: "0", net: null, vat: null };
    await ok("add_history_period", { projectId, version, cutoff: "2027-01-31", status: "paid", certifiedAt: null, ipcRef: "IPC-P", hist });
    await openWindow(p, "payment_applications");
    await p.getByRole("toolbar", { name: "Application actions" }).getByTitle("Refresh").click();
    const del = p.getByRole("toolbar", { name: "Application actions" }).getByRole("button", { name: "Delete", exact: true });
    await p.locator('tr[data-no="1"]').click();
    await expect.poll(() => del.isDisabled()).toBe(true);
    await p.locator('tr[data-no="2"]').click();
    await expect.poll(() => del.isDisabled()).toBe(false);
    await del.click();
    const confirm = p.getByTestId("confirm-dialog");
    expect(await confirm.textContent()).toContain("past certificate 2");
    await confirm.getByRole("button", { name: "Delete" }).click();
    await p.locator('tr[data-no="2"]').waitFor({ state: "detached" });
    expect((await periods()).periods.map((x) => x.no)).toEqual([1]);
  });

  it("shows a viewer-edition member no way to change anything", async () => {
    const p = page();
    await chooseMenu(p, "File", "Sign out");
    await signInFirstTime(p, "pam", "temporary pw 1", "viewer only 31");
    await openProject(p, "DMM-31");
    await openWindow(p, "payment_applications");
    await p.locator('tr[data-no="1"]').waitFor();
    const bar = p.getByRole("toolbar", { name: "Application actions" });
    for (const name of ["New application", "Delete", "Past certificate…", "Reopen", "Update draft from…"])
      expect(await bar.getByRole("button", { name, exact: true }).count(), name).toBe(0);
    expect(await bar.getByRole("button", { name: "Export to Excel…" }).count()).toBe(1);
    expect(await p.getByRole("button", { name: "Save values" }).count()).toBe(0);
    await p.locator(`[data-item="${itemId}"] [data-col="udf:appr"]`).dblclick();
    expect(await p.locator(".boq-editor").count()).toBe(0);
    await openWindow(p, "payment_log");
    await p.getByTestId("payment-status").waitFor();
    expect(await p.getByRole("button", { name: "Record payment…" }).count()).toBe(0);
  });

  it("opens the contract's terms read-only for a payment QS, saying why, and names only what the role reaches", async () => {
    const p = page();
    await chooseMenu(p, "File", "Sign out");
    await signInFirstTime(p, "paul", "temporary pw 1", "payment qs 31");
    await openProject(p, "DMM-31");
    await chooseMenu(p, "Project", "Contract terms");
    const t = p.getByTestId("terms-dialog");
    await expect
      .poll(() => t.getByTestId("read-only-reason").textContent())
      .toBe("You may read this here. Saving it takes write access to Projects (EPS), which your roles do not give.");
    expect(await t.getByRole("button", { name: "Save terms" }).count()).toBe(0);
    expect(await t.getByLabel("Cut-off day").getAttribute("readonly")).not.toBeNull();
    // Nothing to save, so one way out.
    expect(await t.locator(".dialog-foot button").allTextContents()).toEqual(["Close"]);
    await t.getByRole("button", { name: "Close" }).click();
    await t.waitFor({ state: "detached" });

    const reach = await shellReach(p);
    expect(reach.tools).toEqual(["AI assistant settings…"]);
    expect(reach.reports).toHaveLength(17);
    await openWindow(p, "role_checklist");
    await expect
      .poll(() => p.locator('[data-window="ipc_calendar"] .gd-todo').textContent())
      .toBe("Follow each application's due dates under the contract's payment terms and cut-off dates.");
  });
});
