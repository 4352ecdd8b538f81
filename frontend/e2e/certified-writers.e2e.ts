// Every write that would move what an application already sent out values
// is refused by the back end until confirmed, and the question names the
// items and the applications with their amounts: typing in the BoQ grid (a
// cancel closes the editor on the old value), undo, moving an item to
// another bill, adopting an analysed rate, accepting a suggested rate,
// adopting a quotation (whose dialog a cancel leaves usable), Build BOQ
// items, Edit bill and the contract terms, which name no item; and, with the
// submitted application's retention at its limit, rows pasted into the grid
// and Baselines → Make contract, whose "Change" goes through, and the
// contract baseline deleted, whose one question names what moves. Cancel
// changes nothing. A deletion of a certified
// item is refused in the delete question itself. Reopening a partly paid
// certificate says what was paid. An estimator, who may not see the
// applications, is asked all the same, and is offered only the menus,
// reports and checklist lines the role reaches.
// Application No. 1 is certified (A1 at 4) and partly paid; No. 2 is
// submitted (A1 at 6, A3 at 2, the lump sum L1 at 1.5 of 1, the
// engineering stage ENG.01 at 1). A3 is unpriced and in no certificate. The
// fee has doubled since the stage items were built.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  addBillWithItem,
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
  startWithProject,
  stopAll,
  toolbarAction,
} from "./harness";

let server: Server;
let browser: Browser;
let admin: { username: string; password: string };
let projectId = 0;
let a1 = 0;
let a3 = 0;
let otherBill = 0;
let lumpBill = 0;
let l1 = 0;
let eng1 = 0;

const ok = <T>(name: string, args: unknown = {}) => callOk<T>(server, name, args);
const confirmedOk = <T>(name: string, args: Record<string, unknown>) => callConfirmed<T>(server, name, args);
const at = () => ok<number>("project_version_of", { projectId });
const rateOf = async (id: number) =>
  (await ok<{ items: { id: number; ref: string; rate: string; billId: number }[] }>("load_boq", { projectId })).items.find((i) => i.id === id)!;

beforeAll(async () => {
  ({ server, admin, projectId } = await startWithProject("CW-01", "Certified writers"));
  ({ itemId: a1 } = await addBillWithItem(
    server,
    projectId,
    { no: "1", name: "Works" },
    { ref: "A1", description: "Blockwork", unit: "m2", qty: "10", rate: "100" },
  ));
  const row = { billNo: "1", ref: "A3", description: "Timber door set", unit: "no", qty: "5", rate: "0", remarks: "", isSubItem: false, isSummary: false };
  await ok("append_boq_rows", { projectId, version: await at(), rows: [row] });
  a3 = (await ok<{ items: { id: number; ref: string }[] }>("load_boq", { projectId })).items.find((i) => i.ref === "A3")!.id;
  const bill = { no: "2", name: "Finishes", kind: "measured", pay: null, methodOfMeasurement: "", notes: "", rule: null };
  otherBill = (await ok<{ bills: { id: number; no: string }[] }>("create_bill", { projectId, version: await at(), bill })).bills.find((b) => b.no === "2")!.id;
  const prelims = { no: "3", name: "Preliminaries", kind: "prelims", pay: "lumpsum", methodOfMeasurement: "", notes: "", rule: null };
  lumpBill = (await ok<{ bills: { id: number; no: string }[] }>("create_bill", { projectId, version: await at(), bill: prelims })).bills.find(
    (b) => b.no === "3",
  )!.id;
  const lump = { billNo: "3", ref: "L1", description: "Site set-up", unit: "item", qty: "1", rate: "500", remarks: "", isSubItem: false, isSummary: false };
  await ok("append_boq_rows", { projectId, version: await at(), rows: [lump] });
  await ok("save_eng_settings", { projectId, version: await at(), fee: "10000", subPct: "50", apprPct: "100" });
  await ok("apply_stage_template", { projectId, version: await at() });
  await ok("build_eng_bill", { projectId, version: await at() });
  const built = (await ok<{ items: { id: number; ref: string }[] }>("load_boq", { projectId })).items;
  l1 = built.find((i) => i.ref === "L1")!.id;
  eng1 = built.find((i) => i.ref === "ENG.01")!.id;
  const qty = (itemId: number, which: string, q: string) => ({ itemId, which, qty: q, pct: null, thisPeriod: null });
  const first = await ok<number>("start_next_period", { projectId, version: await at(), cutoff: "2025-01-31" });
  await ok("set_period_quantities", { periodId: first, version: await at(), edits: [qty(a1, "sub", "4")] });
  await ok("transition_period", { periodId: first, version: await at(), action: "submit", on: "2025-02-05" });
  await ok("set_period_quantities", { periodId: first, version: await at(), edits: [qty(a1, "appr", "4")] });
  await ok("transition_period", { periodId: first, version: await at(), action: "certify", on: "2025-02-10" });
  await ok("add_payment", { periodId: first, version: await at(), date: "2025-02-20", amount: "100", reference: "" });
  const second = await ok<number>("start_next_period", { projectId, version: await at(), cutoff: "2025-02-28" });
  await ok("set_period_quantities", {
    periodId: second,
    version: await at(),
    edits: [qty(a1, "sub", "6"), qty(a3, "sub", "2"), qty(l1, "sub", "1.5"), qty(eng1, "sub", "1")],
  });
  await ok("transition_period", { periodId: second, version: await at(), action: "submit", on: "2025-03-05" });
  await ok("save_eng_settings", { projectId, version: await at(), fee: "20000", subPct: "50", apprPct: "100" });
  await ok("save_library_rate", {
    rate: { id: null, code: "L-1", description: "Timber door set", unit: "no", rate: "850", currency: "", source: "", date: null, tags: "" },
  });
  const estimator = await ok<number>("create_user", {
    input: { name: "Esme Estimator", username: "esme", email: null, edition: "full", active: true, roles: ["estimator"] },
    tempPassword: "temporary pw 1",
  });
  await ok("set_project_members", { id: projectId, userIds: [estimator] });
  browser = await signOutToBrowser(server);
});
afterAll(() => stopAll(browser, server));

const page = () => browser.page;
const asked = () => page().getByTestId("certified-change-dialog");
const CERTIFIED = "Item A1 is valued in applications already sent out";
const SUBMITTED = "No. 2 (submitted)";

// Adopting the Blockwork quotation names both applications; Cancel writes
// nothing and leaves the adoption dialog usable.
async function adoptBlockworkAndCancel() {
  const p = page();
  await openWindow(p, "quotations");
  await p.locator('tr[data-package="Blockwork"]').click();
  await p.getByRole("button", { name: "Adopt rates…" }).click();
  const adopt = p.getByTestId("adopt-dialog").getByRole("button", { name: "Adopt rates" });
  await adopt.click();
  await expect.poll(() => asked().textContent()).toContain(SUBMITTED);
  expect(await asked().textContent()).toContain(CERTIFIED);
  await asked().getByRole("button", { name: "Cancel" }).click();
  await expect.poll(() => adopt.isEnabled()).toBe(true);
  expect((await rateOf(a1)).rate).toBe("100");
}

describe("writers of certified items", () => {
  it("asks before typing, undo or a move to another bill; a cancel closes the editor on the old value", async () => {
    const p = page();
    await enterShell(p, server, admin);
    await openProject(p, "CW-01");
    await openWindow(p, "boq");
    const rate = p.locator(`[data-item="${a1}"] [data-col="rate"]`);
    const shown = await rate.textContent();
    await rate.click();
    await p.keyboard.press("Enter");
    await p.keyboard.press("Control+A");
    await p.keyboard.type("999");
    await p.keyboard.press("Enter");
    await expect.poll(() => asked().textContent()).toContain(CERTIFIED);
    const text = (await asked().textContent())!;
    expect(text).toContain("No. 1 (certified, when reopened)");
    expect(text).toContain(SUBMITTED);
    await asked().getByRole("button", { name: "Cancel" }).click();
    await expect.poll(() => p.locator(".boq-editor").count()).toBe(0);
    expect(await p.getByText("Not changed.").count()).toBe(0);
    expect(await rate.textContent()).toBe(shown);

    // Typed again and changed: the undo asks in turn, and its cancel keeps the rate.
    await rate.click();
    await p.keyboard.press("Enter");
    await p.keyboard.press("Control+A");
    await p.keyboard.type("999");
    await p.keyboard.press("Enter");
    await expect.poll(() => asked().textContent()).toContain(CERTIFIED);
    await asked().getByRole("button", { name: "Change" }).click();
    await expect.poll(async () => (await rateOf(a1)).rate).toBe("999");
    await p.keyboard.press("Control+z");
    await expect.poll(() => asked().textContent()).toContain(CERTIFIED);
    await asked().getByRole("button", { name: "Cancel" }).click();
    await expect.poll(() => asked().count()).toBe(0);
    expect((await rateOf(a1)).rate).toBe("999");
    await p.keyboard.press("Control+z");
    await asked().getByRole("button", { name: "Change" }).click();
    await expect.poll(async () => (await rateOf(a1)).rate).toBe("100");

    // A deletion of a certified item is refused in its own question.
    await p.locator(`[data-item="${a1}"] [data-col="description"]`).click();
    await p.keyboard.press("Delete");
    const del = p.getByTestId("delete-items-dialog");
    await expect.poll(() => del.textContent()).toContain("Item A1 is valued in an issued certificate, so it cannot be deleted");
    expect(await del.getByRole("button", { name: "Delete" }).count()).toBe(0);
    await del.getByRole("button", { name: "Close" }).click();

    // So does moving it to another bill.
    const billOfA1 = (await rateOf(a1)).billId;
    await p.locator(`[data-item="${a1}"] [data-col="description"]`).click();
    await toolbarAction(p, "BOQ actions", "Move to bill…");
    const move = p.getByTestId("move-to-bill-dialog");
    await move.getByLabel("Bill").selectOption(String(otherBill));
    await move.getByRole("button", { name: "Move", exact: true }).click();
    await expect.poll(() => asked().textContent()).toContain(CERTIFIED);
    await asked().getByRole("button", { name: "Cancel" }).click();
    expect((await rateOf(a1)).billId).toBe(billOfA1);
  });

  it("asks before adopting an analysed rate", async () => {
    const p = page();
    const id = await ok<number>("new_rate_analysis", { projectId, version: await at(), itemId: a1, copyFrom: null });
    const line = { id: null, kind: "subcontract", description: "Gang", unit: "m2", qty: "1", rate: "80", productivity: null, wastePct: null, perUnit: "", cost: "" };
    await ok("save_rate_analysis_line", { analysisId: id, version: await at(), line });
    await openWindow(p, "rate_analysis");
    await p.locator('tr[data-analysis="A1 v1"]').click();
    await p.getByRole("button", { name: "Adopt rate" }).click();
    await p.getByTestId("adopt-dialog").getByRole("button", { name: "Adopt rate" }).click();
    await expect.poll(() => asked().textContent()).toContain(CERTIFIED);
    expect(await asked().textContent()).toContain(SUBMITTED);
    await asked().getByRole("button", { name: "Cancel" }).click();
    await expect.poll(() => p.getByTestId("adopt-dialog").count()).toBe(0);
    expect((await rateOf(a1)).rate).toBe("100");
  });

  it("names the submitted application before a suggested rate is accepted", async () => {
    const p = page();
    await openWindow(p, "boq_pricing");
    await p.getByRole("tab", { name: "Suggestions", exact: true }).click();
    await p.getByLabel("Minimum confidence").fill("20");
    await p.getByRole("button", { name: "Suggest rates" }).click();
    await p.getByRole("button", { name: "Accept 1 rate" }).click();
    // A3 is in no certificate, but the submitted claim values it.
    await expect.poll(() => asked().textContent()).toContain(SUBMITTED);
    expect(await asked().textContent()).not.toContain("issued certificate");
    await asked().getByRole("button", { name: "Change" }).click();
    await expect
      .poll(() => p.getByTestId("suggestions-done").textContent())
      .toBe("1 rate written into the BoQ. Undo in the BOQ workspace takes it back in one step.");
    expect((await rateOf(a3)).rate).toBe("850");
  });

  it("names the submitted application before a quotation is adopted", async () => {
    const p = page();
    const packageId = await ok<number>("save_quote_package", {
      projectId,
      version: await at(),
      input: { id: null, name: "Blockwork", notes: "", status: "open", recommended: null },
    });
    const supplierId = await ok<number>("save_quote_supplier", {
      packageId,
      version: await at(),
      supplier: { id: null, name: "S", subcontractorId: null, discountPct: "0", notes: "" },
    });
    await ok("add_quote_items", { packageId, version: await at(), itemIds: [a1] });
    const pkg = await ok<{ lines: { id: number }[] }>("get_quote_package", { id: packageId });
    await ok("set_quote_prices", { packageId, version: await at(), edits: [{ lineId: pkg.lines[0].id, supplierId, rate: "90" }] });
    await adoptBlockworkAndCancel();
    await p.keyboard.press("Escape");
  });

  it("asks before Build BOQ items and Edit bill move the submitted application; Cancel changes nothing", async () => {
    const p = page();
    const before = await ok<{ version: number }>("load_boq", { projectId });
    const engRate = (await rateOf(eng1)).rate;
    await openWindow(p, "engineering_bill");
    await toolbarAction(p, "Engineering bill actions", "Build BOQ items");
    const confirm = p.getByTestId("confirm-dialog");
    await confirm.getByRole("button", { name: "Build BOQ items" }).click();
    await expect.poll(() => asked().textContent()).toContain("Item ENG.01 is valued in an application already sent out: No. 2 (submitted)");
    await asked().getByRole("button", { name: "Cancel" }).click();
    await expect.poll(() => asked().count()).toBe(0);
    await confirm.getByRole("button", { name: "Cancel" }).click();
    expect((await rateOf(eng1)).rate).toBe(engRate);

    await openWindow(p, "bills");
    await p.locator('tr[data-bill="3"]').click();
    await p.getByRole("button", { name: "Edit bill" }).click();
    const bill = p.getByTestId("bill-dialog");
    await bill.getByLabel("Valuation basis").selectOption("remeasure");
    await bill.getByRole("button", { name: "Save" }).click();
    await expect.poll(() => asked().textContent()).toContain("Item L1 is valued in an application already sent out: No. 2 (submitted)");
    expect(await asked().textContent()).toContain("→");
    await asked().getByRole("button", { name: "Cancel" }).click();
    // The dialog stays as typed; nothing was written.
    expect(await bill.getByLabel("Valuation basis").inputValue()).toBe("remeasure");
    await bill.getByRole("button", { name: "Cancel" }).click();
    const after = await ok<{ version: number; bills: { id: number; pay: string | null }[] }>("load_boq", { projectId });
    expect(after.version).toBe(before.version);
    expect(after.bills.find((b) => b.id === lumpBill)!.pay).toBe("lumpsum");
  });

  it("asks before the contract terms move the submitted application; Cancel keeps what was typed", async () => {
    const p = page();
    const before = await ok<{ retentionPct: string }>("get_terms", { projectId });
    const typed = before.retentionPct === "7" ? "8" : "7";
    await chooseMenu(p, "Project", "Contract terms");
    const t = p.getByTestId("terms-dialog");
    await t.getByLabel("Retention", { exact: true }).fill(typed);
    await t.getByRole("button", { name: "Save terms" }).click();
    await expect.poll(() => asked().textContent()).toContain(`The change moves an application already sent out: ${SUBMITTED} `);
    await asked().getByRole("button", { name: "Cancel" }).click();
    await expect.poll(() => asked().count()).toBe(0);
    expect(await t.getByLabel("Retention", { exact: true }).inputValue()).toBe(typed);
    await t.getByRole("button", { name: "Cancel" }).click();
    await t.waitFor({ state: "detached" });
    expect((await ok<{ retentionPct: string }>("get_terms", { projectId })).retentionPct).toBe(before.retentionPct);
  });

  it("asks before pasted rows, Make contract and the contract baseline's deletion move the submitted application at its retention limit; Change goes through, Cancel changes nothing", async () => {
    const p = page();
    // The retention held at its limit, a share of the contract sum: whatever moves the sum moves No. 2.
    const terms = await ok<Record<string, unknown>>("get_terms", { projectId });
    await confirmedOk("update_terms", { projectId, version: await at(), terms: { ...terms, retentionPct: "10", retentionLimitPct: "1" } });
    const title = () => asked().getAttribute("aria-label");
    const MOVES = `The change moves an application already sent out: ${SUBMITTED} `;
    const applied = async () => (await ok<{ periods: { no: number; applied: string }[] }>("list_periods", { projectId })).periods.find((x) => x.no === 2)!.applied;
    const items = async () => (await ok<{ items: { id: number }[] }>("load_boq", { projectId })).items.length;

    // Rows pasted on the bill's band are new items of the bill.
    await p.context().grantPermissions(["clipboard-read", "clipboard-write"]);
    await openWindow(p, "boq");
    await p.getByRole("button", { name: "Reload", exact: true }).click();
    const count = await items();
    const due = await applied();
    const paste = async () => {
      await p.locator(".boq-bill").first().click();
      await p.evaluate(() => navigator.clipboard.writeText("A9\tPlaster\tm2\t100\t25\n"));
      await p.keyboard.press("Control+v");
      await expect.poll(() => asked().textContent()).toContain(MOVES);
    };
    await paste();
    expect(await title()).toBe("Change a submitted application");
    const named = /No\. 2 \(submitted\) ([\d,.]+) → ([\d,.]+)/.exec((await asked().textContent())!)!;
    expect(named[1].replace(/,/g, "")).toBe(due);
    await asked().getByRole("button", { name: "Cancel" }).click();
    await expect.poll(() => asked().count()).toBe(0);
    expect(await items()).toBe(count);
    expect(await applied()).toBe(due);
    await paste();
    await asked().getByRole("button", { name: "Change" }).click();
    await expect.poll(items).toBe(count + 1);
    expect(await applied()).toBe(named[2].replace(/,/g, ""));

    // The first baseline is the contract one; a later one, of a BoQ moved on, made the contract one fixes the sum at its total.
    await ok("create_baseline", { projectId, name: "Contract" });
    await confirmedOk("edit_boq_cells", { projectId, version: await at(), edits: [{ itemId: a3, field: "rate", value: "900" }] });
    await ok("create_baseline", { projectId, name: "Tender" });
    await openWindow(p, "codes");
    await p.getByTestId("codes-window").getByRole("tab", { name: "Baselines", exact: true }).click();
    const tender = p.locator('tr[data-baseline="Tender"]');
    const moved = await applied();
    await tender.getByRole("button", { name: "Make contract" }).click();
    await expect.poll(() => asked().textContent()).toContain(MOVES);
    expect(await title()).toBe("Change a submitted application");
    await asked().getByRole("button", { name: "Cancel" }).click();
    await expect.poll(() => asked().count()).toBe(0);
    expect(await tender.locator(".tag").count()).toBe(0);
    expect(await applied()).toBe(moved);
    await tender.getByRole("button", { name: "Make contract" }).click();
    await expect.poll(() => asked().textContent()).toContain(MOVES);
    const contract = /No\. 2 \(submitted\) [\d,.]+ → ([\d,.]+)/.exec((await asked().textContent())!)!;
    await asked().getByRole("button", { name: "Change" }).click();
    await expect.poll(() => tender.locator(".tag").textContent()).toBe("contract");
    expect(await applied()).toBe(contract[1].replace(/,/g, ""));

    // Deleting the contract baseline, of a BoQ moved on since, asks once and
    // names what moves before anything is sent; Cancel keeps it.
    await confirmedOk("edit_boq_cells", { projectId, version: await at(), edits: [{ itemId: a3, field: "rate", value: "950" }] });
    const kept = await applied();
    const question = p.getByTestId("confirm-dialog");
    await tender.getByRole("button", { name: "Delete", exact: true }).click();
    await expect.poll(() => question.textContent()).toContain(`its original contract sum is taken from the BoQ as it is. ${MOVES}`);
    const deleting = /No\. 2 \(submitted\) ([\d,.]+) → ([\d,.]+) /.exec((await question.textContent())!)!;
    expect(await question.textContent()).toMatch(/, retention [\d,.]+ → [\d,.]+\./);
    expect(deleting[1].replace(/,/g, "")).toBe(kept);
    await question.getByRole("button", { name: "Cancel" }).click();
    await expect.poll(() => question.count()).toBe(0);
    expect(await asked().count()).toBe(0);
    expect(await tender.locator(".tag").textContent()).toBe("contract");
    expect(await applied()).toBe(kept);
    await tender.getByRole("button", { name: "Delete", exact: true }).click();
    await expect.poll(() => question.textContent()).toContain(MOVES);
    await question.getByRole("button", { name: "Delete baseline" }).click();
    await expect.poll(() => tender.count()).toBe(0);
    expect(await asked().count()).toBe(0);
    expect(await applied()).toBe(deleting[2].replace(/,/g, ""));
  });

  it("says what was paid before a certificate is reopened", async () => {
    const p = page();
    await openWindow(p, "payment_applications");
    await p.locator('tr[data-no="1"]').click();
    await toolbarAction(p, "Application actions", "Reopen");
    await expect.poll(() => p.getByTestId("move-warning").textContent()).toBe("IPC 1 is paid 100.00; reopening may value it below what was paid.");
    await p.keyboard.press("Escape");
  });

  it("asks an estimator, who may not see the applications, before a quotation is adopted", async () => {
    const p = page();
    await chooseMenu(p, "File", "Sign out");
    await signInFirstTime(p, "esme", "temporary pw 1", "estimator pw 26");
    await openProject(p, "CW-01");
    await adoptBlockworkAndCancel();
    await p.keyboard.press("Escape");

    // The estimator's menus, report list and checklist name only what the role reaches.
    const reach = await shellReach(p);
    expect(reach.tools).toEqual(["Ask AI", "AI assistant settings…"]);
    expect(reach.reports).toEqual(["Bill of quantities", "BOQ summary by bill", "Tender adjudication", "Quotation comparison summary", "Rate analyses"]);
    await openWindow(p, "role_checklist");
    await expect.poll(() => p.locator('[data-window="reports"] .gd-todo').textContent()).toBe("Print the reports of your work as PDF or workbook.");
  });
});
