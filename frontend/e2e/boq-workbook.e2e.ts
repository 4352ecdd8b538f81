// The BoQ's round trip through a workbook against the real back end: an export
// for editing, changed in the grid afterwards, comes back as cell changes, and
// asks first once an item it changes is certified; a plain export is read into
// the import preview and saved; a filter and a layout are saved, opened again
// and deleted.
import { existsSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  answerFileDialog,
  type Browser,
  callConfirmed,
  callOk,
  enterShell,
  openProject,
  openWindow,
  type Server,
  signOutToBrowser,
  snap,
  startWithProject,
  stopAll,
  toolbarAction,
  writeSheetWorkbook,
} from "./harness";

let server: Server;
let browser: Browser;
let admin: { username: string; password: string };
let projectId = 0;

const ok = <T>(name: string, args: unknown = {}) => callOk<T>(server, name, args);
const confirmedOk = <T>(name: string, args: Record<string, unknown>) => callConfirmed<T>(server, name, args);

type Item = { id: number; ref: string; description: string; qty: string; rate: string; codes: Record<string, number> };
type View = { version: number; bills: { id: number; no: string }[]; items: Item[] };
const view = () => ok<View>("load_boq", { projectId });
const itemCount = async () => (await view()).items.length;

const row = (ref: string, description: string, unit: string, qty: string, rate: string) => ({
  billNo: "1",
  ref,
  description,
  unit,
  qty,
  rate,
  remarks: "",
  isSubItem: false,
  isSummary: false,
});

beforeAll(async () => {
  ({ server, admin, projectId } = await startWithProject("KHB-04", "Khobar Seafront"));
  const version = await ok<number>("project_version_of", { projectId });
  await ok("append_boq_rows", {
    projectId,
    version,
    rows: [row("A", "Site clearance", "m2", "1200", "4.5"), row("B", "Excavation in rock", "m3", "350", "38")],
  });
  browser = await signOutToBrowser(server);
});
afterAll(() => stopAll(browser, server));

const page = () => browser.page;
const action = (name: string) => toolbarAction(page(), "BOQ actions", name);
const viewBar = () => page().getByRole("toolbar", { name: "BOQ view" });
const dialog = (testId: string) => page().getByTestId(testId);
const cell = (id: number, col: string) => page().locator(`[data-item="${id}"] [data-col="${col}"]`);

describe("BoQ workbook round trip", () => {
  const editing = () => join(server.folder, "for-editing.xlsx");

  it("exports the BoQ for editing", async () => {
    const p = page();
    await enterShell(p, server, admin);
    await openProject(p, "KHB-04");
    await openWindow(p, "boq");
    await p.getByTestId("boq-grid").waitFor();

    await action("Export");
    await dialog("export-boq-dialog").getByLabel("Export to Excel for editing").check();
    await dialog("export-boq-dialog").getByRole("button", { name: "Export…" }).click();
    await answerFileDialog(page(), editing(), "Export");
    await dialog("export-boq-dialog").waitFor({ state: "detached" });
    await expect.poll(() => p.getByTestId("status-message").textContent()).toBe("Exported for-editing.xlsx.");
    expect(existsSync(editing())).toBe(true);
  });

  it("brings the workbook back over a later change as one cell change", async () => {
    const p = page();
    const a = (await view()).items.find((i) => i.ref === "A")!;
    await cell(a.id, "qty").click();
    await p.keyboard.press("Enter");
    await p.locator(".boq-editor").waitFor();
    await p.keyboard.press("Control+A");
    await p.keyboard.type("999");
    await p.keyboard.press("Enter");
    await expect.poll(async () => (await view()).items.find((i) => i.id === a.id)?.qty).toBe("999");
    await p.keyboard.press("ArrowDown");

    await action("Update from workbook");
    await answerFileDialog(page(), editing(), "Import");
    await expect.poll(() => dialog("reimport-summary").textContent()).toBe("1 cell changed.");
    await snap(p, "boq-workbook-01-reimported");
    await dialog("reimport-dialog").getByRole("button", { name: "Close" }).click();
    await expect.poll(() => cell(a.id, "qty").textContent()).toBe("1,200");
    // The focus is back in the grid, where Ctrl+Home still goes to the top.
    await p.keyboard.press("Control+Home");
    await expect.poll(() => p.locator(".boq-row.is-active").getAttribute("class")).toContain("boq-bill");

    // A plain export carries no item keys and is refused with the reader's words.
    const plain = join(server.folder, "plain.xlsx");
    await ok("export_boq_excel", { projectId, path: plain, forEditing: false });
    await action("Update from workbook");
    await answerFileDialog(page(), plain, "Import");
    await expect
      .poll(() => dialog("reimport-dialog").getByTestId("dialog-error").textContent())
      .toBe('This workbook has no Corvane item keys. Use BoQ → More → Export → "Export to Excel for editing" first.');
    await dialog("reimport-dialog").getByRole("button", { name: "Close" }).click();

    // Once an application certifies A, the update asks before it moves what A is worth.
    const at = async () => (await view()).version;
    const period = await ok<number>("start_next_period", { projectId, version: await at(), cutoff: "2025-01-31" });
    const certify = (which: string) => ({ itemId: a.id, which, qty: "100", pct: null, thisPeriod: null });
    await ok("set_period_quantities", { periodId: period, version: await at(), edits: [certify("sub")] });
    await ok("transition_period", { periodId: period, version: await at(), action: "submit", on: "2025-02-05" });
    await ok("set_period_quantities", { periodId: period, version: await at(), edits: [certify("appr")] });
    await ok("transition_period", { periodId: period, version: await at(), action: "certify", on: "2025-02-10" });
    await confirmedOk("edit_boq_cells", { projectId, version: await at(), edits: [{ itemId: a.id, field: "rate", value: "9" }] });
    await p.getByRole("button", { name: "Reload", exact: true }).click();
    await expect.poll(() => cell(a.id, "rate").textContent()).toBe("9.00");
    await action("Update from workbook");
    await answerFileDialog(page(), editing(), "Import");
    const asked = dialog("certified-change-dialog");
    await expect.poll(() => asked.textContent()).toContain("Item A is valued in an application already sent out: No. 1 (certified, when reopened)");
    await asked.getByRole("button", { name: "Cancel" }).click();
    await expect.poll(() => dialog("reimport-dropped").textContent()).toBe("Not changed.");
    expect((await view()).items.find((i) => i.id === a.id)?.rate).toBe("9");
    await dialog("reimport-dialog").getByRole("button", { name: "Close" }).click();
  });

  it("previews a workbook and imports its rows", async () => {
    const p = page();
    const plain = join(server.folder, "plain.xlsx");
    const before = await itemCount();
    await action("Import");
    await answerFileDialog(page(), plain, "Preview");
    const d = dialog("import-preview-dialog");
    const bills = d.getByTestId("import-bills").locator("tbody tr");
    await expect.poll(() => bills.count()).toBeGreaterThan(0);
    // Bill 1 is already in the project; the rows go into it.
    expect(await bills.first().textContent()).toContain("adds to bill 1");
    await d.getByTestId("import-report").waitFor();
    const preview = await ok<{ rows: unknown[] }>("preview_boq_import", { path: plain });
    const n = preview.rows.length;
    await snap(p, "boq-workbook-02-preview");
    await d.getByRole("button", { name: `Import ${n} rows` }).click();
    await d.waitFor({ state: "detached" });
    await expect.poll(() => p.getByTestId("status-message").textContent()).toBe(`${n} rows imported. Undo removes them in one step.`);
    await expect.poll(itemCount).toBe(before + n);

    // A quantity saved as a formula without its result is named, and its rows
    // are not offered until the workbook is saved by a spreadsheet program.
    const uncalculated = join(server.folder, "uncalculated.xlsx");
    writeSheetWorkbook(
      uncalculated,
      [
        ["Item", "Description", "Unit", "Qty", "Rate"],
        ["2.3", "Blockwork", "m2", "12", "40"],
        ["2.4", "Plaster", "m2", "=PRODUCT(2,5)", "15"],
      ],
      "Bill 2",
    );
    await action("Import");
    await answerFileDialog(page(), uncalculated, "Preview");
    const blocked =
      "Bill 2 cell D3: Formula without a stored result, so its value cannot be read. Open the workbook in a spreadsheet program and save it, so the results are stored.";
    await expect.poll(() => d.getByTestId("import-blocked").textContent()).toBe(blocked);
    expect(await d.getByTestId("import-report").textContent()).toContain(blocked);
    expect(await d.getByRole("button", { name: "Import 2 rows" }).isDisabled()).toBe(true);
    await snap(p, "boq-workbook-02b-uncalculated");
    await d.getByRole("button", { name: "Cancel" }).click();
    await d.waitFor({ state: "detached" });
    await expect.poll(itemCount).toBe(before + n);
    // Sent anyway, the preview is refused and nothing is stored.
    const refused = await server.call("import_boq_preview", {
      projectId,
      version: (await view()).version,
      preview: await ok("preview_boq_import", { path: uncalculated }),
    });
    expect(refused).toEqual({ error: expect.objectContaining({ message: blocked }) });
    expect(await itemCount()).toBe(before + n);
  });

  it("saves a filter and a layout and opens them again", async () => {
    const p = page();
    await viewBar().getByRole("button", { name: "Filters" }).click();
    const f = dialog("filters-dialog");
    await f.getByRole("button", { name: "Add rule" }).click();
    const rule = f.getByTestId("filter-rule").first();
    await rule.getByLabel("Field").selectOption("unit");
    await rule.getByLabel("Test").selectOption("=");
    await rule.getByLabel("Value").fill("M3");
    await f.getByLabel("Name to save as").fill("  Cubic items ");
    await f.getByRole("button", { name: "Save" }).click();
    await expect.poll(() => f.getByLabel("Saved filters").locator("option").allTextContents()).toEqual(["Load a saved filter…", "Cubic items"]);
    await snap(p, "boq-workbook-03-filters");
    await f.getByRole("button", { name: "Apply" }).click();
    await f.waitFor({ state: "detached" });
    await expect.poll(() => p.locator("[data-item]").count()).toBeGreaterThan(0);
    const shownRefs = async () => p.locator('[data-item] [data-col="unit"]').allTextContents();
    await expect.poll(async () => [...new Set(await shownRefs())]).toEqual(["m3"]);

    await viewBar().getByRole("button", { name: "Layouts" }).click();
    const l = dialog("layouts-dialog");
    await expect.poll(() => l.textContent()).toContain("No saved layouts yet.");
    await l.getByLabel("Save current layout as").fill("Cubic view");
    await l.getByLabel("Share with project").check();
    await l.getByRole("button", { name: "Save", exact: true }).click();
    await expect.poll(() => l.getByTestId("layout-row").textContent()).toBe("Cubic view (project)OpenSave overDelete");
    await snap(p, "boq-workbook-04-layouts");
    await l.getByRole("button", { name: "Close" }).click();

    // Clearing the filter shows every unit again; opening the layout brings the filter back.
    await viewBar()
      .getByRole("button", { name: /^Filters/ })
      .click();
    await dialog("filters-dialog").getByRole("button", { name: "Clear filter" }).click();
    await expect.poll(async () => new Set(await shownRefs()).size).toBeGreaterThan(1);
    await viewBar().getByRole("button", { name: "Layouts" }).click();
    await l.getByRole("button", { name: "Open" }).click();
    await l.waitFor({ state: "detached" });
    await expect.poll(async () => [...new Set(await shownRefs())]).toEqual(["m3"]);
    await snap(p, "boq-workbook-05-layout-opened");

    // Deleting the layout asks first, then takes its row, and the focus on
    // its button, away: Escape still closes the dialog.
    await viewBar().getByRole("button", { name: "Layouts" }).click();
    await l.getByRole("button", { name: "Delete" }).click();
    await p.getByRole("button", { name: "Delete layout" }).click();
    await expect.poll(() => l.textContent()).toContain("No saved layouts yet.");
    await p.keyboard.press("Escape");
    await l.waitFor({ state: "detached" });

    // The saved filter is deleted from its list, after a question; the rules
    // shown stay until the dialog is left.
    await viewBar()
      .getByRole("button", { name: /^Filters/ })
      .click();
    const remove = f.getByRole("button", { name: "Delete chosen filter" });
    expect(await remove.isDisabled()).toBe(true);
    await f.getByLabel("Saved filters").selectOption({ label: "Cubic items" });
    await remove.click();
    await p.getByTestId("confirm-dialog").getByRole("button", { name: "Delete filter" }).click();
    await expect.poll(() => f.getByLabel("Saved filters").locator("option").allTextContents()).toEqual(["Load a saved filter…"]);
    expect(await ok("list_filters")).toEqual([]);
    await f.getByRole("button", { name: "Cancel" }).click();
    await f.waitFor({ state: "detached" });
  });

  it("gives the active item a new code value of a new type", async () => {
    const p = page();
    // The layout's filter still shows only the cubic items.
    const a = (await view()).items.find((i) => i.ref === "B")!;
    await cell(a.id, "description").click();
    await action("Assign codes");
    const d = dialog("assign-codes-dialog");
    await expect.poll(() => d.textContent()).toContain("No code types yet.");
    await d.getByLabel("New code type").fill("Zone");
    await d.getByRole("button", { name: "Add code type" }).click();
    await d.getByLabel("New value code").fill("Z1");
    await d.getByLabel("Description").fill("Quay wall");
    await d.getByRole("button", { name: "Create" }).click();
    await expect.poll(() => d.getByLabel("Value").locator("option:checked").textContent()).toBe("Z1 — Quay wall");
    expect(await d.getByLabel("Code type").locator("option:checked").textContent()).toBe("Zone");
    await snap(p, "boq-workbook-06-codes");
    await d.getByRole("button", { name: "Assign" }).click();
    await d.waitFor({ state: "detached" });
    const types = await ok<{ id: number; values: { id: number }[] }[]>("list_code_types", { projectId });
    await expect.poll(async () => (await view()).items.find((i) => i.id === a.id)?.codes).toEqual({ [types[0].id]: types[0].values[0].id });
  });
});
