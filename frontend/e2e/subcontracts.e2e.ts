// Subcontractors against the real back end: the administrator fills the
// directory, lets a subcontract from the project's proposal, adds a line
// linked to a BoQ item at 50 %, assigns two more items (the summary item above
// them cannot be picked) and reads the subcontract's value in its row; a
// nameless subcontractor is refused with the back end's words; the terms saved
// over another program's change keep both; a line whose item is deleted names
// it marked and saves unchanged.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { type Browser, callOk, enterShell, openProject, openWindow, type Server, signOutToBrowser, snap, startWithProject, stopAll, toolbarAction } from "./harness";

let server: Server;
let browser: Browser;
let admin: { username: string; password: string };
let projectId = 0;

const ok = <T>(name: string, args: unknown = {}) => callOk<T>(server, name, args);
type View = { version: number; bills: { id: number }[]; items: { id: number; ref: string }[] };

beforeAll(async () => {
  ({ server, admin, projectId } = await startWithProject("RUH-11", "King Road Bridge"));
  let v = await ok<View>("create_bill", {
    projectId,
    version: await ok<number>("project_version_of", { projectId }),
    bill: { no: "1", name: "Structure", kind: "measured", pay: null, methodOfMeasurement: "", notes: "", rule: null },
  });
  const billId = v.bills[0].id;
  const add = async (ref: string, qty: string, rate: string, isSummary: boolean, parentId: number | null) => {
    v = await ok<View>("add_boq_item", {
      projectId,
      version: v.version,
      item: { billId, afterId: null, parentId, ref, description: `Item ${ref}`, unit: "m3", qty, rate, isSummary },
    });
    return v.items.find((i) => i.ref === ref)!.id;
  };
  const head = await add("1.1", "0", "0", true, null);
  await add("1.1.1", "100", "10", false, head);
  await add("1.1.2", "20", "50", false, head);
  await add("1.1.3", "10", "5", false, head);
  browser = await signOutToBrowser(server);
});
afterAll(() => stopAll(browser, server));

const page = () => browser.page;
const tab = (name: string) => page().getByRole("tab", { name, exact: true });

describe("subcontractors", () => {
  it("lets a subcontract with a linked line and assigned items", async () => {
    const p = page();
    await enterShell(p, server, admin);
    await openProject(p, "RUH-11");
    await openWindow(p, "subcontractors");
    await expect.poll(() => p.getByTestId("active-window").getAttribute("data-key")).toBe("subcontractors");

    // The directory: two entries, and a refusal in the back end's words.
    await tab("Directory").click();
    const sd = p.getByTestId("subcontractor-dialog");
    for (const [name, trade] of [
      ["Gulf Steel", "Steel"],
      ["Najd Blocks", "Masonry"],
    ]) {
      await p.getByRole("button", { name: "New subcontractor" }).click();
      await sd.getByLabel("Name").fill(name);
      await sd.getByLabel("Trade").fill(trade);
      await sd.getByLabel("Name").press("Enter");
      await p.locator(`tr[data-subcontractor="${name}"]`).waitFor();
    }
    await p.getByRole("button", { name: "New subcontractor" }).click();
    await sd.getByLabel("Name").fill("   ");
    await sd.getByRole("button", { name: "Add subcontractor" }).click();
    await expect.poll(() => sd.getByTestId("dialog-error").textContent()).toBe("Subcontractor name is required.");
    await sd.getByRole("button", { name: "Cancel" }).click();

    // A subcontract from the proposal.
    await tab("Subcontracts").click();
    await p.getByRole("button", { name: "New subcontract" }).click();
    const td = p.getByTestId("terms-dialog");
    await expect.poll(() => td.getByLabel("Reference").inputValue()).toBe("SC-001");
    await td.getByLabel("Subcontractor").selectOption({ label: "Gulf Steel — Steel" });
    await td.getByLabel("Package").fill("Steelwork");
    await td.getByRole("button", { name: "Create subcontract" }).click();
    const row = p.locator('tr[data-subcontract="SC-001"]');
    await row.click();

    // A line linked to an item at 50 %: 50 of its 100 at 10.00.
    await p.getByRole("button", { name: "Add line" }).click();
    const ld = p.getByTestId("line-dialog");
    await ld.getByLabel("BOQ item").selectOption({ label: "1.1.1 – Item 1.1.1" });
    await ld.getByLabel("Split %").fill("50");
    await ld.getByRole("button", { name: "Add line" }).click();
    await ld.waitFor({ state: "detached" });
    await expect.poll(() => p.getByTestId("line-list").locator("tbody tr").first().locator('[data-col="amount"]').textContent()).toBe("500.00");

    // Two more items, whole; the summary item cannot be picked.
    await p.getByRole("button", { name: "Assign BOQ items" }).click();
    const ad = p.getByTestId("assign-dialog");
    await expect.poll(() => ad.locator('[data-item="1.1"] input').isDisabled()).toBe(true);
    await ad.locator('[data-item="1.1.2"] input').check();
    await ad.locator('[data-item="1.1.3"] input').check();
    await snap(p, "70-assign-items");
    await ad.getByRole("button", { name: "Assign 2 items" }).click();
    await ad.waitFor({ state: "detached" });
    await expect.poll(() => p.getByTestId("line-list").locator("tbody tr").count()).toBe(3);

    // The row's value is the sum of its lines: 500.00 + 1,000.00 + 50.00.
    await expect.poll(() => row.locator('[data-col="value"]').textContent()).toBe("1,550.00");
    await expect.poll(() => p.getByTestId("subcontract-total").locator('[data-col="value"]').textContent()).toBe("1,550.00");
    const rows = await ok<{ id: number; ref: string; value: string; linesValue: string }[]>("list_subcontracts", { projectId });
    expect(rows.map((r) => [r.ref, r.value, r.linesValue])).toEqual([["SC-001", "1550.00", "1550.00"]]);
    await snap(p, "71-subcontracts");

    // The terms saved over another program's change of the package: the save
    // meets the newer copy, which shows with the reference typed here kept
    // over it, and the second save stores both.
    await toolbarAction(p, "Subcontract actions", "Edit terms");
    await expect.poll(() => td.getByLabel("Package").inputValue()).toBe("Steelwork");
    const stored = (await ok<{ terms: Record<string, unknown> }>("get_subcontract", { id: rows[0].id })).terms;
    await ok("save_subcontract", {
      projectId,
      version: await ok<number>("project_version_of", { projectId }),
      subcontract: { ...stored, package: "Steelwork and decking" },
    });
    await td.getByLabel("Reference").fill("SC-001A");
    await td.getByRole("button", { name: "Save" }).click();
    await expect
      .poll(() => td.getByTestId("conflict-notice").textContent())
      .toBe("Someone saved a newer copy. The latest data is shown, and what you typed is kept — save again to apply it.");
    await expect.poll(() => td.getByLabel("Package").inputValue()).toBe("Steelwork and decking");
    expect(await td.getByLabel("Reference").inputValue()).toBe("SC-001A");
    await td.getByRole("button", { name: "Save" }).click();
    await td.waitFor({ state: "detached" });
    const saved = await ok<{ ref: string; package: string }[]>("list_subcontracts", { projectId });
    expect(saved.map((r) => [r.ref, r.package])).toEqual([["SC-001A", "Steelwork and decking"]]);

    // Opened from its row and cancelled, the focus is back on the list.
    await p.locator('tr[data-subcontract="SC-001A"]').dblclick();
    await td.waitFor();
    await td.getByRole("button", { name: "Cancel" }).click();
    await td.waitFor({ state: "detached" });
    expect(await p.evaluate(() => document.activeElement?.getAttribute("data-testid"))).toBe("subcontract-list");

    // The first line's item deleted from the BoQ: the line names it marked,
    // its form keeps it chosen under that name, and it saves unchanged.
    const boq = await ok<View>("load_boq", { projectId });
    await ok("delete_boq_items", { projectId, version: boq.version, ids: [boq.items.find((i) => i.ref === "1.1.1")!.id] });
    await p.getByRole("toolbar", { name: "Subcontract actions" }).getByTitle("Refresh").click();
    const first = p.getByTestId("line-list").locator("tbody tr").first();
    await expect.poll(() => first.locator("td").first().textContent()).toBe("1.1.1 (deleted)");
    await first.dblclick();
    await expect.poll(() => ld.getByLabel("BOQ item").locator("option:checked").textContent()).toBe("1.1.1 – Item 1.1.1 (deleted)");
    await ld.getByRole("button", { name: "Save" }).click();
    await ld.waitFor({ state: "detached" });
    await expect.poll(() => first.locator('[data-col="amount"]').textContent()).toBe("500.00");
  });
});
