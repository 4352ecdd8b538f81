// BOQ workspace against the real back end: a small bill of quantities is
// built with the keyboard alone, a quantity and a rate are edited, undone and
// redone, an item is indented, the bill renumbered, a text replaced, changes
// saved meanwhile by another session meet the conflict dialog, a paste past a
// bill's last item stays under its heading as one undo step, an import's rows
// are read before saving, the terms are found by Ctrl+K "retention", a paste
// over a certified item asks first and an indent that would make it a heading
// is refused.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { expandRows } from "../src/answerRows";
import { join } from "node:path";
import {
  addBillWithItem,
  addViewerMember,
  answerFileDialog,
  type Browser,
  callOk,
  chooseMenu,
  enterShell,
  openProject,
  openWindow,
  type Server,
  signInFirstTime,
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

type Item = {
  id: number;
  parentId: number | null;
  ref: string;
  description: string;
  unit: string;
  qty: string;
  rate: string;
  amount: string;
  remarks: string;
  isSummary: boolean;
};
type View = { version: number; bills: { id: number }[]; items: Item[]; canUndo: boolean; canRedo: boolean; totals: { revised: string } };
const view = () => ok<View>("load_boq", { projectId });

beforeAll(async () => {
  ({ server, admin, projectId } = await startWithProject("DMM-03", "Dammam Pump Station"));
  const version = await ok<number>("project_version_of", { projectId });
  await ok("create_bill", {
    projectId,
    version,
    bill: { no: "1", name: "Earthworks", kind: "measured", pay: null, methodOfMeasurement: "", notes: "", rule: null },
  });
  await addViewerMember(server, projectId);
  browser = await signOutToBrowser(server);
});
afterAll(() => stopAll(browser, server));

const page = () => browser.page;
const cell = (id: number, col: string) => page().locator(`[data-item="${id}"] [data-col="${col}"]`);
// The items drawn, top to bottom: the grid keeps the rows' elements in the
// slots it drew them in, each saying its place.
const shownItems = () =>
  page()
    .locator(".boq-row[data-item]")
    .evaluateAll((els) =>
      els.sort((x, y) => Number(x.getAttribute("aria-rowindex")) - Number(y.getAttribute("aria-rowindex"))).map((e) => Number(e.getAttribute("data-item"))),
    );
const cellText = (id: number, col: string) => cell(id, col).textContent();
const editor = () => page().locator(".boq-editor");

// Enter opens the active cell's editor; the text is typed and `leave` saves it.
async function typeCell(text: string, leave: "Tab" | "Enter" = "Tab") {
  const p = page();
  await p.keyboard.press("Enter");
  await editor().waitFor();
  await p.keyboard.press("Control+A");
  await p.keyboard.type(text);
  await p.keyboard.press(leave);
  await editor().waitFor({ state: "detached" });
}

async function itemCount() {
  return (await view()).items.length;
}

describe("BOQ workspace", () => {
  const ids: number[] = [];

  it("builds a small BoQ with the keyboard", async () => {
    const p = page();
    await enterShell(p, server, admin);
    await openProject(p, "DMM-03");
    await openWindow(p, "boq");
    await p.getByTestId("boq-grid").waitFor();

    // The bill's band takes the focus; Insert adds an item at the end of the bill.
    await p.locator(".boq-bill").click();
    for (const [ref, description, unit, qty] of [
      ["A", "Site clearance", "m2", "1200"],
      ["B", "Excavation in rock", "m3", "300"],
      ["C", "Disposal of surplus", "m3", "250"],
    ]) {
      const before = await itemCount();
      await p.keyboard.press("Insert");
      await expect.poll(itemCount).toBe(before + 1);
      const added = (await view()).items.at(-1)!;
      ids.push(added.id);
      await expect.poll(() => p.locator(".boq-td.is-active").getAttribute("data-col")).toBe("ref");
      await expect.poll(() => p.locator(".boq-row.is-active").getAttribute("data-item")).toBe(String(added.id));
      await typeCell(ref);
      await typeCell(description);
      await typeCell(unit);
      await typeCell(qty);
      await expect.poll(() => cellText(added.id, "qty")).toBe(Number(qty).toLocaleString("en-US"));
      // Insert on this row adds the next item after it.
      await p.keyboard.press("Home");
    }
    const v = await view();
    expect(v.items.map((i) => [i.ref, i.description, i.unit, i.qty])).toEqual([
      ["A", "Site clearance", "m2", "1200"],
      ["B", "Excavation in rock", "m3", "300"],
      ["C", "Disposal of surplus", "m3", "250"],
    ]);
    await snap(p, "boq-01-built");
  });

  it("edits a rate, undoes and redoes it by key and by button", async () => {
    const p = page();
    const [a] = ids;
    await cell(a, "ref").click();
    // Rate sits four columns to the right of the BOQ ID.
    for (let i = 0; i < 4; i++) await p.keyboard.press("ArrowRight");
    await expect.poll(() => p.locator(".boq-td.is-active").getAttribute("data-col")).toBe("rate");
    await typeCell("2.5", "Enter");
    await expect.poll(() => cellText(a, "amount")).toBe("3,000.00");
    await expect.poll(() => p.getByTestId("total-revised").textContent()).toBe("3,000.00");
    expect(await p.getByRole("button", { name: "Undo" }).isDisabled()).toBe(false);

    // A refused value keeps its editor open, the back end's words beside the
    // cell, and changes nothing until the user gives up on it.
    await p.keyboard.press("Enter");
    await p.keyboard.press("Control+A");
    await p.keyboard.type("lots");
    await p.keyboard.press("Enter");
    await expect.poll(() => p.getByTestId("cell-refusal").textContent()).toBe("Rate must be a number.");
    expect(await editor().inputValue()).toBe("lots");
    expect(await p.getByTestId("window-error").count()).toBe(0);
    await snap(p, "boq-02-refused");
    await p.keyboard.press("Escape");
    await editor().waitFor({ state: "detached" });
    expect(await cellText(a, "rate")).toBe("2.50");

    await p.keyboard.press("Control+z");
    await expect.poll(() => cellText(a, "amount")).toBe("0.00");
    await expect.poll(() => p.getByRole("button", { name: "Redo" }).isDisabled()).toBe(false);
    await p.keyboard.press("Control+y");
    await expect.poll(() => cellText(a, "amount")).toBe("3,000.00");
    await p.keyboard.press("Control+Shift+Z");
    // Nothing is left to redo, so the amount stays.
    await p.getByRole("button", { name: "Undo" }).click();
    await expect.poll(() => cellText(a, "amount")).toBe("0.00");
    await p.getByRole("button", { name: "Redo" }).click();
    await expect.poll(() => cellText(a, "amount")).toBe("3,000.00");
    expect((await view()).canRedo).toBe(false);
  });

  it("indents an item under the one above and renumbers the bill", async () => {
    const p = page();
    const [a, b, c] = ids;
    await cell(c, "description").click();
    await p.keyboard.press("Alt+ArrowRight");
    await expect.poll(async () => (await view()).items.find((i) => i.id === c)?.parentId).toBe(b);
    expect((await view()).items.find((i) => i.id === b)?.isSummary).toBe(true);
    await expect.poll(() => p.locator(`.boq-row[data-item="${b}"]`).getAttribute("class")).toContain("is-summary");

    await p.keyboard.press("Control+Alt+r");
    await expect.poll(() => cellText(c, "ref")).toBe("002.01");
    expect([await cellText(a, "ref"), await cellText(b, "ref")]).toEqual(["001", "002"]);

    // A BOQ ID used twice is marked on both items until the edit is undone.
    await cell(c, "ref").click();
    await typeCell("001", "Enter");
    await expect.poll(() => cell(a, "ref").getAttribute("class")).toContain("is-dup");
    expect(await cell(c, "ref").getAttribute("class")).toContain("is-dup");
    await expect.poll(() => p.getByTestId("boq-dups").textContent()).toBe("1 BOQ ID is used more than once.");
    await p.keyboard.press("Control+z");
    await expect.poll(() => cellText(c, "ref")).toBe("002.01");
    expect(await cell(a, "ref").getAttribute("class")).not.toContain("is-dup");

    // Outdent brings it back to the top level; undo puts it under B again.
    await cell(c, "description").click();
    await p.keyboard.press("Alt+ArrowLeft");
    await expect.poll(async () => (await view()).items.find((i) => i.id === c)?.parentId).toBe(null);
    await p.keyboard.press("Control+z");
    await expect.poll(async () => (await view()).items.find((i) => i.id === c)?.parentId).toBe(b);
    await snap(p, "boq-02-indented");
  });

  it("finds and replaces text in the chosen columns", async () => {
    const p = page();
    const [, b] = ids;
    await cell(b, "unit").click();
    await p.keyboard.press("Control+h");
    const d = p.getByTestId("find-replace-dialog");
    await d.getByLabel("Find").fill("in rock");
    await d.getByLabel("Replace with").fill("in hard rock");
    await d.getByRole("button", { name: "Replace all" }).click();
    await expect.poll(() => p.getByTestId("window-info").textContent()).toBe("1 cell changed.");
    await expect.poll(() => cellText(b, "description")).toBe("Excavation in hard rock");

    // Find next reaches the cell, Replace changes that one cell only.
    await p.keyboard.press("Control+h");
    await d.getByLabel("Find").fill("HARD");
    await d.getByLabel("Replace with").fill("soft");
    await d.getByRole("button", { name: "Find next" }).click();
    await expect.poll(() => p.locator(".boq-row.is-active").getAttribute("data-item")).toBe(String(b));
    await d.getByRole("button", { name: "Replace", exact: true }).click();
    await expect.poll(() => cellText(b, "description")).toBe("Excavation in soft rock");
    await d.getByRole("button", { name: "Cancel" }).click();
  });

  it("offers to keep the user's change or load the newer copy after another session saved", async () => {
    const p = page();
    const [a, b] = ids;
    // Another session changes a remark behind the window's back.
    let v = await view();
    await ok("edit_boq_cells", { projectId, version: v.version, edits: [{ itemId: a, field: "remarks", value: "Checked on site" }] });

    await cell(a, "description").click();
    await typeCell("Site clearance and grubbing", "Enter");
    const d = p.getByTestId("conflict-dialog");
    await d.waitFor();
    await snap(p, "boq-03-conflict");
    await d.getByRole("button", { name: "Keep my changes" }).click();
    await expect.poll(() => cellText(a, "description")).toBe("Site clearance and grubbing");
    await expect.poll(() => cellText(a, "remarks")).toBe("Checked on site");
    v = await view();
    expect(v.items.find((i) => i.id === a)?.description).toBe("Site clearance and grubbing");

    // Again, and this time the newer copy wins and the change is dropped.
    await ok("edit_boq_cells", { projectId, version: v.version, edits: [{ itemId: b, field: "remarks", value: "Blasting allowed" }] });
    await cell(b, "unit").click();
    await typeCell("m3 solid", "Enter");
    await d.waitFor();
    await d.getByRole("button", { name: "Load the newer copy" }).click();
    await expect.poll(() => cellText(b, "remarks")).toBe("Blasting allowed");
    await expect.poll(() => cellText(b, "unit")).toBe("m3");
    expect(await d.count()).toBe(0);
  });

  it("deletes an item with its sub-items and brings them back with undo", async () => {
    const p = page();
    const [, b, c] = ids;
    await cell(b, "ref").click();
    await p.keyboard.press("Delete");
    await p.getByTestId("delete-items-dialog").getByRole("button", { name: "Delete" }).click();
    await expect.poll(itemCount).toBe(1);
    await expect.poll(() => p.locator(`[data-item="${c}"]`).count()).toBe(0);
    await p.locator(".boq-grid").focus();
    await p.keyboard.press("Control+z");
    await expect.poll(itemCount).toBe(3);
    await expect.poll(() => p.locator(`[data-item="${c}"]`).count()).toBe(1);
  });

  it("moves an item with its sub-items up and down among its siblings", async () => {
    const p = page();
    const [a, b, c] = ids;
    const order = async () => (await view()).items.map((i) => i.id);
    await cell(b, "description").click();
    await p.keyboard.press("Alt+ArrowUp");
    await expect.poll(order).toEqual([b, c, a]);
    await expect.poll(shownItems).toEqual([b, c, a]);
    await p.keyboard.press("Alt+ArrowDown");
    await expect.poll(order).toEqual([a, b, c]);
  });

  it("groups, sorts and narrows the rows without changing the BoQ", async () => {
    const p = page();
    const [a, b, c] = ids;
    const bar = p.getByRole("toolbar", { name: "BOQ view" });

    await bar.getByLabel("Group by").selectOption({ label: "Unit" });
    await expect.poll(() => p.locator(".boq-group").allTextContents()).toEqual([expect.stringMatching(/^m2\s*1 item(?!s)/), expect.stringMatching(/^m3\s*2 items/)]);
    await bar.getByLabel("Group by").selectOption({ label: "Bills" });

    await bar.getByLabel("Sort by").selectOption({ label: "Quantity" });
    await bar.getByRole("button", { name: "Ascending" }).click();
    // Descending by quantity among the top-level items; C stays under its summary B.
    await expect.poll(shownItems).toEqual([a, b, c]);
    await bar.getByRole("button", { name: "Descending" }).click();
    await expect.poll(shownItems).toEqual([b, c, a]);
    await bar.getByLabel("Sort by").selectOption({ label: "BoQ order" });

    await bar.getByLabel("Show").selectOption({ label: "Sub-items" });
    await expect.poll(shownItems).toEqual([b, c]);
    await bar.getByLabel("Show").selectOption({ label: "All items" });
    await bar.getByLabel("Search").fill("CLEARANCE");
    await expect.poll(shownItems).toEqual([a]);
    await bar.getByLabel("Search").fill("");
    await expect.poll(shownItems).toEqual([a, b, c]);
  });

  it("copies rows as tab-separated text and pastes a rate column into the existing items as one change", async () => {
    const p = page();
    await p.context().grantPermissions(["clipboard-read", "clipboard-write"]);
    const shownIds = (await shownItems()).slice(0, 3);
    const before = await view();
    const rowOf = (id: number) => before.items.find((i) => i.id === id)!;
    await cell(shownIds[0], "description").click();
    await cell(shownIds[2], "description").click({ modifiers: ["Shift"] });
    await p.keyboard.press("Control+c");
    const copied = await p.evaluate(() => navigator.clipboard.readText());
    expect(
      copied
        .split("\r\n")
        .slice(0, 3)
        .map((l) => l.split("\t").slice(0, 2)),
    ).toEqual(shownIds.map((id) => [rowOf(id).ref, rowOf(id).description]));

    // Three rates land on the three items from the active cell down: no new item, one undo.
    await cell(shownIds[0], "rate").click();
    await p.evaluate(() => navigator.clipboard.writeText("10\r\n20\r\n1,000\r\n"));
    await p.keyboard.press("Control+v");
    const rates = () => view().then((v) => shownIds.map((id) => v.items.find((i) => i.id === id)!.rate));
    const expected = shownIds.map((id, k) => (rowOf(id).isSummary ? rowOf(id).rate : ["10", "20", "1000"][k]));
    await expect.poll(rates).toEqual(expected);
    expect(await itemCount()).toBe(before.items.length);
    await p.locator(".menu-top", { hasText: "Edit" }).click();
    await p.getByRole("menu", { name: "Edit" }).getByRole("menuitem", { name: /^Undo/ }).click();
    await expect.poll(rates).toEqual(shownIds.map((id) => rowOf(id).rate));

    // The right-click menu offers the clipboard and the row commands.
    await cell(shownIds[0], "rate").click({ button: "right" });
    const menu = p.getByRole("menu", { name: "Item" });
    expect(await menu.getByRole("menuitem").allTextContents()).toEqual(
      ["Copy", "Cut", "Paste", "Add item", "Add sub-item", "Delete", "Indent", "Outdent", "Move up", "Move down", "Move to bill…"].map((s) =>
        expect.stringContaining(s),
      ),
    );
    await p.keyboard.press("Escape");
    await expect.poll(() => menu.count()).toBe(0);

    // On the bill's band every line is a new item of the bill.
    await p.locator(".boq-bill").first().click();
    await p.evaluate(() => navigator.clipboard.writeText("D\tFormwork to sides\tm2\t80\t45\n"));
    await p.keyboard.press("Control+v");
    await expect.poll(itemCount).toBe(before.items.length + 1);
    const pasted = (await view()).items.at(-1)!;
    expect([pasted.ref, pasted.description, pasted.unit, pasted.qty, pasted.rate, pasted.amount]).toEqual(["D", "Formwork to sides", "m2", "80", "45", "3600.00"]);
    await p.keyboard.press("Control+z");
    await expect.poll(itemCount).toBe(before.items.length);
  });

  it("pastes past a bill's last item under its heading as one undo step, reads an import's rows before saving, finds the terms by a word", async () => {
    const p = page();
    const bill1 = (await view()).bills[0].id;
    const next = await addBillWithItem(
      server,
      projectId,
      { no: "2", name: "Concrete" },
      { ref: "2.01", description: "Blinding", unit: "m3", qty: "12", rate: "300" },
    );
    // Bill 1 ends with a heading and its last sub-item.
    const add = async (item: Record<string, unknown>) => {
      const before = new Set((await view()).items.map((i) => i.id));
      const v = await ok<View>("add_boq_item", {
        projectId,
        version: (await view()).version,
        item: { billId: bill1, afterId: null, ref: "", description: "", unit: "m3", qty: "0", rate: "0", isSummary: false, ...item },
      });
      return v.items.find((i) => !before.has(i.id))!;
    };
    const heading = await add({ parentId: null, ref: "1.C", description: "Finishes", isSummary: true });
    const sub = await add({ parentId: heading.id, ref: "1.C.6", description: "Screed", qty: "10", rate: "50" });
    await p.getByRole("button", { name: "Reload", exact: true }).click();
    await cell(sub.id, "description").waitFor();
    type Billed = Item & { billId: number };
    const items = async () => (await view()).items as Billed[];
    const before = await items();

    // Two lines on the last item: the first writes over it, the second comes in under the same heading.
    await cell(sub.id, "ref").click();
    await p.evaluate(() => navigator.clipboard.writeText("1.C.6\tTrimming\tm2\t4\t25\n1.C.7\tBlockwork\tm2\t2\t100\n"));
    await p.keyboard.press("Control+v");
    await expect.poll(async () => (await items()).length).toBe(before.length + 1);
    const after = await items();
    expect(after.find((i) => i.id === sub.id)!.description).toBe("Trimming");
    const added = after.find((i) => !before.some((b) => b.id === i.id))!;
    expect([added.billId, added.parentId, added.ref, added.description, added.amount]).toEqual([bill1, heading.id, "1.C.7", "Blockwork", "200.00"]);
    // The heading totals both: 4 × 25 + 2 × 100.
    expect(after.find((i) => i.id === heading.id)!.amount).toBe("300.00");
    const untouched = after.find((i) => i.id === next.itemId)!;
    expect([untouched.billId, untouched.description, untouched.qty, untouched.rate]).toEqual([next.billId, "Blinding", "12", "300"]);
    await snap(p, "boq-paste-bill-end");

    // One paste, one undo: the new row goes and the item is as it was.
    await p.keyboard.press("Control+z");
    await expect.poll(async () => (await items()).length).toBe(before.length);
    const undone = (await items()).find((i) => i.id === sub.id)!;
    expect([undone.description, undone.qty, undone.rate]).toEqual(["Screed", "10", "50"]);

    // An import shows its rows as read, each finding beside its row, before anything is saved.
    const file = join(server.folder, "first-bill.xlsx");
    writeSheetWorkbook(
      file,
      [
        ["Item", "Description", "Unit", "Qty", "Rate", "Amount"],
        ["3.1", "Excavation", "m3", "120", "15", "1800"],
        ["3.2", "Backfill", "m3", "about 40", "9", "360"],
      ],
      "Bill 3",
    );
    const version = (await view()).version;
    await toolbarAction(p, "BOQ actions", "Import");
    await answerFileDialog(p, file, "Preview");
    const d = p.getByTestId("import-preview-dialog");
    await d.getByRole("button", { name: "Rows as read (2)…" }).click();
    const read = d.getByTestId("import-rows");
    const line = async (ref: string) => (await read.locator(`tr[data-ref="${ref}"] td`).allTextContents()).map((t) => t.trim());
    // Amounts as money, like the rest of the preview.
    expect(await line("3.1")).toEqual(["Bill 3 row 2", "3.1", "Excavation", "m3", "120", "15", "1,800.00", "Item", ""]);
    expect((await line("3.2")).slice(0, 8)).toEqual(["Bill 3 row 3", "3.2", "Backfill", "m3", "", "9", "360.00", "Item"]);
    expect((await line("3.2"))[8]).toContain("Quantity or rate is not a number");
    // The findings are whole in the table's view, without scrolling sideways.
    const wrap = await d.locator(".bd-rows-wrap").boundingBox();
    const findings = await read.locator('tr[data-ref="3.2"] [data-testid="row-findings"]').boundingBox();
    expect(findings!.x + findings!.width).toBeLessThanOrEqual(wrap!.x + wrap!.width + 1);
    await snap(p, "boq-import-rows");
    await d.getByRole("button", { name: "Cancel" }).click();
    await d.waitFor({ state: "detached" });
    expect((await view()).version).toBe(version);

    // The contract terms are found by what they hold.
    await expect
      .poll(async () => {
        await p.keyboard.press("Control+k");
        return p.evaluate(() => document.activeElement?.getAttribute("aria-label"));
      })
      .toBe("Command line");
    await p.keyboard.type("retention");
    const results = p.getByTestId("command-results");
    await expect.poll(() => results.locator(".cmdline-title").allTextContents()).toEqual(["Contract terms…"]);
    await p.keyboard.press("Enter");
    const terms = p.getByTestId("terms-dialog");
    await terms.waitFor();
    // The dialog opens before the terms it shows have been read.
    await expect.poll(() => terms.getByLabel("Retention", { exact: true }).count()).toBe(1);
    await terms.getByRole("button", { name: "Cancel" }).click();
    await terms.waitFor({ state: "detached" });

    // The tests after this one know the one bill and its first items.
    await openWindow(p, "boq");
    await ok("delete_boq_items", { projectId, version: (await view()).version, ids: [next.itemId, heading.id] });
    await ok("delete_bill", { billId: next.billId, version: (await view()).version });
    await p.getByRole("button", { name: "Reload", exact: true }).click();
    await expect.poll(() => cell(next.itemId, "description").count()).toBe(0);
  });

  it("asks before a paste changes a certified item, and refuses to make it a heading", async () => {
    const p = page();
    const [a, b] = ids;
    // An application certifies item A, read again when the window comes back.
    const at = async () => (await view()).version;
    const period = await ok<number>("start_next_period", { projectId, version: await at(), cutoff: "2025-01-31" });
    const edit = (which: string) => ({ itemId: a, which, qty: "100", pct: null, thisPeriod: null });
    await ok("set_period_quantities", { periodId: period, version: await at(), edits: [edit("sub")] });
    await ok("transition_period", { periodId: period, version: await at(), action: "submit", on: "2025-02-05" });
    await ok("set_period_quantities", { periodId: period, version: await at(), edits: [edit("appr")] });
    await ok("transition_period", { periodId: period, version: await at(), action: "certify", on: "2025-02-10" });
    await openWindow(p, "bills");
    await openWindow(p, "boq");
    const before = await view();
    const ref = before.items.find((i) => i.id === a)!.ref;
    const asked = p.getByTestId("certified-change-dialog");

    await cell(a, "rate").click();
    await p.evaluate(() => navigator.clipboard.writeText("999\n"));
    await p.keyboard.press("Control+v");
    await expect.poll(() => asked.textContent()).toContain(`Item ${ref} is valued in an application already sent out`);
    await asked.getByRole("button", { name: "Cancel" }).click();
    await expect.poll(() => asked.count()).toBe(0);

    // B under A would make A a summary item and drop its own figures: refused.
    await cell(b, "description").click();
    await p.keyboard.press("Alt+ArrowRight");
    await expect.poll(() => p.getByTestId("window-error").textContent()).toBe(`Item ${ref} is valued in IPC 1; it cannot become a heading.`);
    const after = await view();
    expect(after.version).toBe(before.version);
    expect(after.items.find((i) => i.id === a)).toMatchObject({ rate: before.items.find((i) => i.id === a)!.rate, isSummary: false });
    // The focus is back in the grid, where Ctrl+Home still goes to the top: the bill's band.
    await p.keyboard.press("Control+Home");
    await expect.poll(() => p.locator(".boq-row.is-active").getAttribute("class")).toContain("boq-bill");
  });

  it("finds the next cell holding the words with Ctrl+F", async () => {
    const p = page();
    await cell(ids[0], "ref").click();
    await p.keyboard.press("Control+f");
    await p.getByRole("search", { name: "Find" }).getByLabel("Find").fill("SURPLUS");
    await p.keyboard.press("Enter");
    await expect.poll(() => p.locator(".boq-row.is-active").getAttribute("data-item")).toBe(String(ids[2]));
    expect(await p.locator(".boq-td.is-active").getAttribute("data-col")).toBe("description");
    await p.keyboard.press("Escape");
    await expect.poll(() => p.getByRole("search", { name: "Find" }).count()).toBe(0);
  });

  it("saves a half-typed cell before the idle lock and shows it after unlocking", async () => {
    const p = page();
    // The page runs on a clock the test moves: the session goes idle when the
    // test says so, however long the steps before take on a loaded machine.
    await p.clock.install();
    await p.goto(`${server.url}&idleMs=60000`);
    await p.getByTestId("shell").waitFor();
    // The open project came back with the page.
    await expect.poll(() => p.getByTestId("open-projects").textContent()).toContain("DMM-03");
    await openWindow(p, "boq");
    const c = ids[2];
    await cell(c, "description").dblclick();
    await p.keyboard.press("Control+A");
    await p.keyboard.type("Disposal off site");
    expect(await p.getByTestId("lock-screen").count()).toBe(0);
    // Two minutes without a touch: past the idle time and the next check.
    await p.clock.fastForward("02:00");
    await p.getByTestId("lock-screen").waitFor();
    await p.getByLabel("Password", { exact: true }).fill(admin.password);
    await p.getByRole("button", { name: "Unlock" }).click();
    await expect.poll(() => p.getByTestId("lock-screen").count()).toBe(0);
    // Saved before the lock: no editor is left waiting for it.
    expect(await editor().count()).toBe(0);
    await expect.poll(() => cellText(c, "description")).toBe("Disposal off site");
    expect((await view()).items.find((i) => i.id === c)?.description).toBe("Disposal off site");
  });

  it("reads an answer asked for as rows back as the same records", async () => {
    const asked = async (rows: boolean) => {
      const headers: Record<string, string> = { "Content-Type": "application/json", "X-Corvane-Token": server.token };
      if (rows) headers["X-Corvane-Answer"] = "rows";
      const res = await fetch(`${server.origin}/invoke/load_boq`, { method: "POST", headers, body: JSON.stringify({ projectId }) });
      return res.text();
    };
    const [objects, rows] = [await asked(false), await asked(true)];
    expect(rows).toContain(`"~k":["id","billId"`);
    expect(rows.length).toBeLessThan(objects.length);
    // Compared as text, so the keys' order counts too.
    expect(JSON.stringify(expandRows((JSON.parse(rows) as { ok: unknown }).ok))).toBe(JSON.stringify((JSON.parse(objects) as { ok: unknown }).ok));
  });

  it("fits one row of actions, one view bar, 20 rows and the Amount column at 1280×800", async () => {
    const p = page();
    await p.setViewportSize({ width: 1280, height: 800 });
    const before = await view();
    const rows = Array.from({ length: 24 }, (_, k) => ({
      billNo: null,
      ref: `R${k + 1}`,
      description: `Blockwork to partitions, level ${k + 1}`,
      unit: "m2",
      qty: "120",
      rate: "85.5",
      remarks: "",
      isSubItem: false,
      isSummary: false,
    }));
    await ok("append_boq_rows", { projectId, version: before.version, billId: before.bills[0].id, rows });
    const bar = p.getByRole("toolbar", { name: "BOQ actions" });
    await bar.getByRole("button", { name: "Reload" }).click();
    await expect.poll(() => p.getByTestId("boq-totals").textContent()).toContain(`${before.items.length + rows.length} items`);

    // Each bar is one row: its controls share one line and it is no taller than one.
    for (const name of ["BOQ actions", "BOQ view"]) {
      const line = await p.getByRole("toolbar", { name }).evaluate((el) => {
        const tops = [...el.querySelectorAll("button, select, input")].filter((c) => c.getBoundingClientRect().width > 0 && !c.closest("[aria-hidden]"));
        return { tops: new Set(tops.map((c) => Math.round(c.getBoundingClientRect().top))).size, height: el.getBoundingClientRect().height };
      });
      expect(line, name).toEqual({ tops: 1, height: expect.any(Number) });
      expect(line.height, name).toBeLessThanOrEqual(40);
    }
    // At least 20 whole rows under the header, and the whole Amount column, in the window.
    const fit = await p.evaluate(() => {
      const scroll = document.querySelector<HTMLElement>(".boq-scroll")!;
      const top = document.querySelector(".boq-head")!.getBoundingClientRect().bottom;
      const bottom = Math.min(scroll.getBoundingClientRect().top + scroll.clientHeight, window.innerHeight);
      const whole = [...document.querySelectorAll(".boq-body .boq-row")].filter((r) => {
        const b = r.getBoundingClientRect();
        return b.top >= top - 0.5 && b.bottom <= bottom + 0.5;
      });
      const amount = document.querySelector('.boq-th[data-col="amount"]')!.getBoundingClientRect();
      const right = Math.min(scroll.getBoundingClientRect().left + scroll.clientWidth, window.innerWidth);
      return { rows: whole.length, amountInside: amount.left >= 0 && amount.right <= right + 0.5 };
    });
    expect(fit.rows).toBeGreaterThanOrEqual(20);
    expect(fit.amountInside).toBe(true);
    await snap(p, "boq-04-1280x800");

    // The actions that did not fit wait in "More", reached by keyboard.
    const more = bar.getByRole("button", { name: "More" });
    await more.focus();
    await p.keyboard.press("Enter");
    const menu = p.getByRole("menu", { name: "More" });
    await menu.waitFor();
    await snap(p, "boq-05-more");
    const focused = () => p.evaluate(() => document.activeElement?.textContent ?? "");
    expect(await focused()).toBe(await menu.getByRole("menuitem").first().textContent());
    await p.keyboard.press("Escape");
    await expect.poll(() => menu.count()).toBe(0);
    expect(await more.evaluate((el) => el === document.activeElement)).toBe(true);
    await p.keyboard.press("ArrowDown");
    await menu.waitFor();
    // Up from the first entry wraps round to the last: Export.
    await p.keyboard.press("ArrowUp");
    expect(await focused()).toBe("Export");
    await p.keyboard.press("Enter");
    await p.getByTestId("export-boq-dialog").waitFor();
    expect(await menu.count()).toBe(0);
    await p.keyboard.press("Escape");
    await expect.poll(() => p.getByTestId("export-boq-dialog").count()).toBe(0);

    const now = await view();
    const added = now.items.filter((i) => !before.items.some((b) => b.id === i.id)).map((i) => i.id);
    await ok("delete_boq_items", { projectId, version: now.version, ids: added });
  });

  it("shows a viewer-edition member the BoQ without any way to change it", async () => {
    const p = page();
    const [a] = ids;
    await chooseMenu(p, "File", "Sign out");
    await signInFirstTime(p, "vera", "temporary pw 1", "viewer only 26");
    await openProject(p, "DMM-03");
    await openWindow(p, "boq");
    await cell(a, "qty").click();

    const bar = p.getByRole("toolbar", { name: "BOQ actions" });
    for (const name of ["Undo", "Redo", "Add item", "Add sub-item", "Delete", "Indent", "Renumber bill", "Find & replace", "Import"])
      expect(await bar.getByRole("button", { name, exact: true }).count(), name).toBe(0);
    expect(await bar.getByRole("button", { name: "Export", exact: true }).count()).toBe(1);
    await p.keyboard.press("Enter");
    await p.keyboard.press("7");
    await p.keyboard.press("Insert");
    expect(await editor().count()).toBe(0);
    expect(await itemCount()).toBe(3);
  });
});
