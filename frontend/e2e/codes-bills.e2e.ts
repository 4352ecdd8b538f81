// Bills / CBS and Codes, resources & baselines against the real back end: an
// administrator makes a bill with its numbering rule and changes it, codes
// the project, adds a field and a responsible person, takes a baseline and
// compares it after a change; renames a code type and corrects a value, meets
// a question before each deletion and moves an item to another bill; a
// viewer-edition member sees no write controls.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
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

const ok = <T>(name: string, args: unknown = {}) => callOk<T>(server, name, args);

type Rule = { prefix: string; separator: string; digits: number; start: number; step: number };
type View = { version: number; bills: { id: number; no: string; name: string; rule: Rule | null }[]; items: { id: number; billId: number }[] };
type CodeTypeRow = { id: number; name: string; values: { id: number; code: string }[] };
const view = () => ok<View>("load_boq", { projectId });

beforeAll(async () => {
  // The project and a viewer-edition member are made through the commands.
  ({ server, admin, projectId } = await startWithProject("JED-07", "Corniche Towers"));
  await addViewerMember(server, projectId);
  browser = await signOutToBrowser(server);
});
afterAll(() => stopAll(browser, server));

const page = () => browser.page;
const billDialog = () => page().getByTestId("bill-dialog");
const billRow = (no: string) => page().locator(`tr[data-bill="${no}"]`);
const tab = (name: string) => page().getByRole("tab", { name, exact: true });

describe("bills, codes and baselines", () => {
  it("makes a bill with a numbering rule, keeps the rule through edits and meets a stale edit", async () => {
    const p = page();
    await enterShell(p, server, admin);
    await openWindow(p, "bills");
    await expect.poll(() => p.getByTestId("no-project").textContent()).toBe("Open a project from Projects (EPS) to work on its bills.");
    await openProject(p, "JED-07");
    await openWindow(p, "bills");

    await p.getByRole("button", { name: "New bill" }).click();
    const d = billDialog();
    await d.getByLabel("Bill number").fill("1");
    await d.getByLabel("Bill name").fill("Earthworks");
    await d.getByLabel("Prefix").fill("EW");
    await d.getByLabel("Separator").fill("-");
    await d.getByLabel("Digits").fill("7");
    await d.getByLabel("Start").fill("10");
    await d.getByLabel("Step").fill("5");
    await d.getByRole("button", { name: "Create bill" }).click();
    await expect.poll(() => p.getByTestId("dialog-error").textContent()).toBe("Numbering rule: 1–6 digits, step ≥ 1, start ≥ 0.");
    await d.getByLabel("Digits").fill("2");
    await expect.poll(() => d.getByTestId("rule-preview").textContent()).toBe("First references: EW-10, EW-15, EW-20 …");
    await snap(p, "60-bill-dialog");
    await d.getByRole("button", { name: "Create bill" }).click();
    await billRow("1").waitFor();
    expect((await view()).bills.map((b) => [b.no, b.name, b.rule])).toEqual([["1", "Earthworks", { prefix: "EW", separator: "-", digits: 2, start: 10, step: 5 }]]);

    // Changing only the name sends the rule back unchanged.
    await billRow("1").dblclick();
    await expect.poll(() => d.getByLabel("Prefix").inputValue()).toBe("EW");
    await d.getByLabel("Bill name").fill("Earthworks and drainage");
    await d.getByRole("button", { name: "Save" }).click();
    await expect.poll(() => d.count()).toBe(0);
    expect((await view()).bills[0]).toMatchObject({ name: "Earthworks and drainage", rule: { prefix: "EW", separator: "-", digits: 2, start: 10, step: 5 } });

    // Someone else renames the bill while the rule is being changed here.
    await billRow("1").click();
    await p.getByRole("button", { name: "Edit bill" }).click();
    const before = await view();
    const b = before.bills[0];
    await ok("update_bill", {
      billId: b.id,
      version: before.version,
      bill: { no: "1", name: "Site works", kind: "measured", pay: null, methodOfMeasurement: "", notes: "", rule: b.rule },
    });
    await d.getByLabel("Digits").fill("4");
    await d.getByRole("button", { name: "Save" }).click();
    await expect
      .poll(() => p.getByTestId("conflict-notice").textContent())
      .toBe("Someone saved a newer copy. The latest data is shown — please apply your change again.");
    await expect.poll(() => d.getByLabel("Bill name").inputValue()).toBe("Site works");
    expect(await d.getByLabel("Digits").inputValue()).toBe("2");
    await d.getByLabel("Digits").fill("4");
    await d.getByRole("button", { name: "Save" }).click();
    await expect.poll(() => d.count()).toBe(0);
    expect((await view()).bills[0]).toMatchObject({ name: "Site works", rule: { prefix: "EW", separator: "-", digits: 4, start: 10, step: 5 } });
    await expect.poll(() => billRow("1").getByTestId("bill-rule").textContent()).toBe("EW-0010, EW-0015 …");

    // A second bill moves above the first and is deleted again.
    await p.getByRole("button", { name: "New bill" }).click();
    await d.getByLabel("Bill number").fill("2");
    await d.getByLabel("Bill name").fill("Concrete");
    await d.getByLabel("Kind").selectOption("prelims");
    await d.getByRole("button", { name: "Create bill" }).click();
    await billRow("2").waitFor();
    await p.getByRole("button", { name: "Move up" }).click();
    await expect.poll(async () => (await view()).bills.map((x) => x.no)).toEqual(["2", "1"]);
    await expect.poll(() => p.locator("tr[data-bill]").evaluateAll((els) => els.map((e) => e.getAttribute("data-bill")))).toEqual(["2", "1"]);
    await p.getByRole("button", { name: "Delete bill" }).click();
    // Someone else saves the project before the deletion is confirmed: the
    // dialog says so and stays, and confirming again deletes the bill.
    const seen = await view();
    const first = seen.bills.find((x) => x.no === "1")!;
    await ok("update_bill", {
      billId: first.id,
      version: seen.version,
      bill: { no: "1", name: "Site works", kind: "measured", pay: null, methodOfMeasurement: "", notes: "Checked", rule: first.rule },
    });
    const confirm = p.getByTestId("confirm-dialog");
    await confirm.getByRole("button", { name: "Delete bill" }).click();
    await expect
      .poll(() => confirm.getByTestId("conflict-notice").textContent())
      .toBe("Someone saved a newer copy. The latest data is shown — please apply your change again.");
    expect(await billRow("2").count()).toBe(1);
    await confirm.getByRole("button", { name: "Delete bill" }).click();
    await expect.poll(() => billRow("2").count()).toBe(0);
    await snap(p, "61-bills");
  });

  it("adds a code type and a value", async () => {
    const p = page();
    await openWindow(p, "codes");
    await expect.poll(() => p.getByTestId("codes-tab").textContent()).toContain("No code types yet.");
    const add = p.getByRole("button", { name: "Add code type" });
    await p.getByLabel("New code type").fill("   ");
    expect(await add.isDisabled()).toBe(true);
    await p.getByLabel("New code type").fill("Zone");
    await add.click();
    await p.locator('tr[data-type="Zone"]').waitFor();
    expect(await p.locator('tr[data-type="Zone"]').getAttribute("aria-selected")).toBe("true");
    await expect.poll(() => p.getByLabel("New code type").inputValue()).toBe("");

    const values = p.getByTestId("code-values");
    expect(await values.getByRole("button", { name: "Add value" }).isDisabled()).toBe(true);
    await values.getByLabel("Code", { exact: true }).fill("Z1");
    await values.getByLabel("Description").fill("North wing");
    await values.getByRole("button", { name: "Add value" }).click();
    await values.locator('tr[data-code="Z1"]').waitFor();
    await expect.poll(() => values.getByLabel("Code", { exact: true }).inputValue()).toBe("");
    expect(await p.locator('tr[data-type="Zone"]').textContent()).toBe("ZoneProject1");

    await p.getByLabel("New code type").fill("Discipline");
    await p.getByLabel("Global (all projects)").check();
    await add.click();
    await p.locator('tr[data-type="Discipline"]').waitFor();
    const types = await ok<{ name: string; projectId: number | null; values: { code: string; description: string }[] }[]>("list_code_types", { projectId });
    expect(types.map((t) => [t.name, t.projectId, t.values.map((v) => [v.code, v.description])])).toEqual([
      ["Discipline", null, []],
      ["Zone", projectId, [["Z1", "North wing"]]],
    ]);
    await snap(p, "62-codes");
  });

  it("adds a user-defined field and a responsible person", async () => {
    const p = page();
    await tab("User-defined fields").click();
    const add = p.getByRole("button", { name: "Add field" });
    expect(await add.isDisabled()).toBe(true);
    expect(await p.getByLabel("Options (comma separated)").count()).toBe(0);
    await p.getByLabel("Field name").fill("Finish");
    await p.getByLabel("Type").selectOption("list");
    await p.getByLabel("Options (comma separated)").fill("Paint, Tile,");
    await add.click();
    const row = p.locator('tr[data-field="Finish"]');
    await row.waitFor();
    expect(await row.locator("td").allTextContents()).toEqual(["Finish", "List", "Paint, Tile", "Delete"]);
    await expect.poll(() => p.getByLabel("Field name").inputValue()).toBe("");
    expect(await p.getByLabel("Type").inputValue()).toBe("list");
    expect(await p.getByTestId("udf-tab").textContent()).toContain(
      "User-defined fields appear in the BOQ Columns dialog and can be edited, filtered and grouped like any column.",
    );

    await tab("Responsible persons").click();
    await p.getByLabel("Name", { exact: true }).fill("Omar Haddad");
    await p.getByLabel("Role").fill("Site engineer");
    await p.getByRole("button", { name: "Add", exact: true }).click();
    const person = p.locator('li[data-resource="Omar Haddad"]');
    await person.waitFor();
    expect(await person.textContent()).toContain("Site engineer");
    await expect.poll(() => p.getByLabel("Role").inputValue()).toBe("");
    const people = await ok<{ name: string; role: string; projectId: number | null }[]>("list_resources", { projectId });
    expect(people).toMatchObject([{ name: "Omar Haddad", role: "Site engineer", projectId }]);
  });

  it("takes a baseline and compares it with the BoQ after a change", async () => {
    const p = page();
    const v = await view();
    const bill = v.bills.find((b) => b.no === "1")!;
    const after = await ok<View>("add_boq_item", {
      projectId,
      version: v.version,
      item: { billId: bill.id, afterId: null, parentId: null, ref: "EW-10", description: "Excavation", unit: "m3", qty: "10", rate: "5", isSummary: false },
    });

    await tab("Baselines").click();
    expect(await p.getByLabel("Baseline name").inputValue()).toBe("Contract");
    await p.getByRole("button", { name: "Take baseline" }).click();
    const row = p.locator('tr[data-baseline="Contract"]');
    await row.waitFor();
    expect(await row.textContent()).toContain("contract");
    expect(await row.textContent()).toContain("50.00");
    // Taken, its name leaves the box for the next one.
    expect(await p.getByLabel("Baseline name").inputValue()).toBe("");

    const now = await view();
    await ok("edit_boq_cells", { projectId, version: now.version, edits: [{ itemId: after.items[0].id, field: "qty", value: "12" }] });
    await row.getByRole("button", { name: "Compare" }).click();
    const cmp = p.getByTestId("baseline-compare");
    await expect.poll(() => cmp.getByRole("heading").textContent()).toBe("Compared with “Contract”: 1 difference");
    expect(await cmp.locator("th").allTextContents()).toEqual([
      "Bill",
      "BOQ ID",
      "Description",
      "Change",
      "Qty (baseline → now)",
      "Rate (baseline → now)",
      "Difference",
    ]);
    expect(await cmp.locator("tbody tr td").allTextContents()).toEqual(["1", "EW-10", "Excavation", "changed", "10 → 12", "5.00 → 5.00", "10.00"]);
    await snap(p, "63-baseline-compare");
  });

  it("renames and corrects codes, asks before each deletion and moves an item to another bill", async () => {
    const p = page();
    const zone = (await ok<CodeTypeRow[]>("list_code_types", { projectId })).find((t) => t.name === "Zone")!;
    const { billId, itemId } = await addBillWithItem(
      server,
      projectId,
      { no: "9", name: "Coded" },
      { ref: "9.1", description: "Coded item", unit: "m", qty: "1", rate: "1" },
    );
    await ok("edit_boq_cells", {
      projectId,
      version: (await view()).version,
      edits: [{ itemId, field: `code:${zone.id}`, value: String(zone.values[0].id) }],
    });

    await openWindow(p, "codes");
    await tab("Codes").click();
    await p.locator('tr[data-type="Zone"]').click();
    const values = p.getByTestId("code-values");
    await values.getByRole("button", { name: "Rename code type" }).click();
    const rename = p.getByTestId("rename-type-dialog");
    await rename.getByLabel("Code type name").fill("Zones");
    await rename.getByLabel("Code type name").press("Enter");
    await p.locator('tr[data-type="Zones"]').waitFor();
    await values.locator('tr[data-code="Z1"]').getByRole("button", { name: "Edit" }).click();
    const edit = p.getByTestId("edit-value-dialog");
    await edit.getByLabel("Code", { exact: true }).fill("Z-1");
    await edit.getByRole("button", { name: "Save" }).click();
    await values.locator('tr[data-code="Z-1"]').waitFor();

    // Each deletion asks, naming what goes and the items that lose it; Cancel keeps it.
    const confirm = p.getByTestId("confirm-dialog");
    const asked = async (button: ReturnType<typeof p.getByRole>) => {
      await button.click();
      const text = await confirm.locator("p").first().textContent();
      await confirm.getByRole("button", { name: "Cancel" }).click();
      await confirm.waitFor({ state: "detached" });
      return text;
    };
    const del = (row: string) => p.locator(row).getByRole("button", { name: "Delete", exact: true });
    expect(await asked(del('tr[data-code="Z-1"]'))).toBe("Delete the value “Z-1” of “Zones”? 1 item loses it.");
    expect(await asked(values.getByRole("button", { name: "Delete code type" }))).toBe("Delete the code type “Zones” with its value? 1 item loses its code.");
    await tab("User-defined fields").click();
    expect(await asked(del('tr[data-field="Finish"]'))).toBe("Delete the field “Finish” and its values? No item carries its value.");
    await tab("Responsible persons").click();
    await del('li[data-resource="Omar Haddad"]').click();
    // Titled for what it deletes; waited for, as the question opens after the click.
    await p.getByRole("dialog", { name: "Delete responsible person" }).waitFor();
    await confirm.getByRole("button", { name: "Cancel" }).click();
    await confirm.waitFor({ state: "detached" });
    expect(await asked(del('li[data-resource="Omar Haddad"]'))).toBe("Delete the responsible person “Omar Haddad”? No item carries it as responsible person.");
    await tab("Baselines").click();
    expect(await asked(del('tr[data-baseline="Contract"]'))).toMatch(/^Delete the (contract )?baseline “Contract” \(\d+ items\)\?/);
    const zones = (await ok<CodeTypeRow[]>("list_code_types", { projectId })).find((t) => t.id === zone.id);
    expect([zones?.name, zones?.values.map((v) => v.code)]).toEqual(["Zones", ["Z-1"]]);

    await openWindow(p, "boq");
    const target = (await view()).bills.find((b) => b.id !== billId)!;
    await p.locator(`[data-item="${itemId}"] [data-col="description"]`).click();
    await toolbarAction(p, "BOQ actions", "Move to bill…");
    const move = p.getByTestId("move-to-bill-dialog");
    await move.getByLabel("Bill").selectOption(String(target.id));
    await move.getByRole("button", { name: "Move", exact: true }).click();
    await expect.poll(async () => (await view()).items.find((i) => i.id === itemId)?.billId).toBe(target.id);

    // The comparison below stays as it was: the item and its bill go again.
    await ok("delete_boq_items", { projectId, version: (await view()).version, ids: [itemId] });
    await ok("delete_bill", { billId, version: (await view()).version });
  });

  it("shows a viewer-edition member the lists without any write control", async () => {
    const p = page();
    await chooseMenu(p, "File", "Sign out");
    await signInFirstTime(p, "vera", "temporary pw 1", "viewer only 26");
    await openProject(p, "JED-07");

    await openWindow(p, "bills");
    await billRow("1").waitFor();
    for (const name of ["New bill", "Edit bill", "Move up", "Move down", "Delete bill"]) expect(await p.getByRole("button", { name }).count(), name).toBe(0);

    await openWindow(p, "codes");
    await p.locator('tr[data-type="Zones"]').click();
    await p.getByTestId("code-values").locator('tr[data-code="Z-1"]').waitFor();
    const win = p.getByTestId("codes-window");
    const writeButtons = [
      "Add code type",
      "Rename code type",
      "Delete code type",
      "Add value",
      "Edit",
      "Delete",
      "Add field",
      "Add",
      "Take baseline",
      "Make contract",
    ];
    const none = async () => {
      for (const name of writeButtons) expect(await win.getByRole("button", { name, exact: true }).count(), name).toBe(0);
      expect(await win.locator("input").count()).toBe(0);
    };
    await none();
    await tab("User-defined fields").click();
    await p.locator('tr[data-field="Finish"]').waitFor();
    await none();
    await tab("Responsible persons").click();
    await p.locator('li[data-resource="Omar Haddad"]').waitFor();
    await none();
    await tab("Baselines").click();
    await p.locator('tr[data-baseline="Contract"]').getByRole("button", { name: "Compare" }).click();
    await expect.poll(() => p.getByTestId("baseline-compare").getByRole("heading").textContent()).toBe("Compared with “Contract”: 1 difference");
    await none();
    await snap(p, "64-codes-read-only");
  });
});
