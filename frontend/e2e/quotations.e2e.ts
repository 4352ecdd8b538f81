// The quotation comparison against the real back end: a package of two BoQ
// items priced by two suppliers (B lowest after its discount) and a third who
// priced nothing, a recommendation, the package edited over another
// program's change, and one supplier's rates adopted with a markup and taken
// back by one undo in the BOQ.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { type Browser, callOk, enterShell, openProject, openWindow, type Server, signOutToBrowser, snap, startWithProject, stopAll, toolbarAction } from "./harness";

let server: Server;
let browser: Browser;
let admin: { username: string; password: string };
let projectId = 0;

const ok = <T>(name: string, args: unknown = {}) => callOk<T>(server, name, args);
const row = (ref: string, description: string, qty: string) => ({
  billNo: "1",
  ref,
  description,
  unit: "m3",
  qty,
  rate: "1",
  remarks: "",
  isSubItem: false,
  isSummary: false,
});
const rates = async () => (await ok<{ items: { ref: string; rate: string }[] }>("load_boq", { projectId })).items.map((i) => i.rate);

beforeAll(async () => {
  ({ server, admin, projectId } = await startWithProject("QTE-01", "Harbour offices"));
  await ok("append_boq_rows", {
    projectId,
    version: await ok<number>("project_version_of", { projectId }),
    rows: [row("1.1", "Concrete walls", "10"), row("1.2", "Formwork", "2")],
  });
  browser = await signOutToBrowser(server);
});
afterAll(() => stopAll(browser, server));

const page = () => browser.page;
const cells = (testId: string) => page().getByTestId(testId).locator("td").allTextContents();

describe("quotation comparison", () => {
  it("compares three suppliers, recommends one and adopts rates into the BoQ", async () => {
    const p = page();
    await enterShell(p, server, admin);
    await openProject(p, "QTE-01");
    await openWindow(p, "quotations");

    await p.getByRole("button", { name: "New package" }).click();
    const pkg = p.getByTestId("package-dialog");
    await pkg.getByLabel("Name").fill("Concrete works");
    await pkg.getByLabel("Name").press("Enter");
    await pkg.waitFor({ state: "detached" });
    await p.getByTestId("quote-grid").or(p.getByText("Add suppliers and lines")).waitFor();

    for (const [name, discount] of [
      ["A", "0"],
      ["B", "10"],
      ["C", "0"],
    ]) {
      await p.getByRole("button", { name: "Add supplier" }).click();
      const d = p.getByTestId("supplier-dialog");
      await d.getByLabel("Name").fill(name);
      await d.getByLabel("Discount").fill(discount);
      await d.getByRole("button", { name: "Add supplier" }).click();
      await d.waitFor({ state: "detached" });
    }
    await p.getByRole("button", { name: "Add BoQ items…" }).click();
    const items = p.getByTestId("add-items-dialog");
    await items.getByLabel("Add 1.1").check();
    await items.getByLabel("Add 1.2").check();
    await items.getByRole("button", { name: "Add items" }).click();
    await items.waitFor({ state: "detached" });

    await p.getByLabel("A rate for Concrete walls").fill("5");
    await p.getByLabel("B rate for Concrete walls").fill("4");
    await p.getByLabel("A rate for Formwork").fill("7.5");
    await p.getByRole("button", { name: "Save prices (3)" }).click();
    await expect.poll(() => cells("total-normalised")).toEqual(["Normalised", "65.00", "49.50", "65.00"]);
    expect(await cells("total-plugged")).toEqual(["Plugged (lines)", "0.00 (0)", "15.00 (1)", "65.00 (2)"]);
    expect(await p.getByTestId("total-normalised").locator("td.quote-lowest").textContent()).toBe("49.50");
    expect(await p.locator('tr[data-package="Concrete works"] [data-testid="row-lowest-total"]').textContent()).toBe("49.50");

    await p.getByLabel("Recommended supplier").selectOption({ label: "B" });
    await expect.poll(() => p.locator('tr[data-package="Concrete works"] td').nth(6).textContent()).toBe("B");
    await snap(p, "quotations-01-comparison");

    // Edited over another program's change of the notes: the save meets the
    // newer copy, whose notes show with the status chosen here kept over
    // them, and the second save keeps both and the recommendation.
    await toolbarAction(p, "Package actions", "Edit package");
    await expect.poll(() => pkg.getByLabel("Name").inputValue()).toBe("Concrete works");
    const pkgId = (await ok<{ id: number }[]>("list_quote_packages", { projectId }))[0].id;
    const stored = (await ok<{ package: Record<string, unknown> }>("get_quote_package", { id: pkgId })).package;
    await ok("save_quote_package", {
      projectId,
      version: await ok<number>("project_version_of", { projectId }),
      input: { ...stored, notes: "Prices held to March" },
    });
    await pkg.getByLabel("Status").selectOption({ label: "Awarded" });
    await pkg.getByRole("button", { name: "Save" }).click();
    await expect
      .poll(() => pkg.getByTestId("conflict-notice").textContent())
      .toBe("Someone saved a newer copy. The latest data is shown, and what you typed is kept — save again to apply it.");
    await expect.poll(() => pkg.getByLabel("Notes").inputValue()).toBe("Prices held to March");
    expect(await pkg.getByLabel("Status").inputValue()).toBe("awarded");
    await pkg.getByRole("button", { name: "Save" }).click();
    await pkg.waitFor({ state: "detached" });
    const saved = (await ok<{ package: { notes: string; status: string; recommended: number | null } }>("get_quote_package", { id: pkgId })).package;
    expect([saved.notes, saved.status, saved.recommended]).toEqual(["Prices held to March", "awarded", stored.recommended]);

    // A supplier and a line edited over another program's change keep both
    // on the second save, as the package does.
    const conflict = "Someone saved a newer copy. The latest data is shown, and what you typed is kept — save again to apply it.";
    const sup = p.getByTestId("supplier-dialog");
    await p.getByRole("button", { name: "Edit C" }).click();
    await expect.poll(() => sup.getByLabel("Name").inputValue()).toBe("C");
    const view = () => ok<{ suppliers: { input: Record<string, unknown> }[]; lines: Record<string, unknown>[] }>("get_quote_package", { id: pkgId });
    const c = (await view()).suppliers.find((v) => v.input.name === "C")!.input;
    await ok("save_quote_supplier", { packageId: pkgId, version: await ok<number>("project_version_of", { projectId }), supplier: { ...c, notes: "No reply yet" } });
    await sup.getByLabel("Discount").fill("5");
    await sup.getByRole("button", { name: "Save" }).click();
    await expect.poll(() => sup.getByTestId("conflict-notice").textContent()).toBe(conflict);
    await expect.poll(() => sup.getByLabel("Notes").inputValue()).toBe("No reply yet");
    expect(await sup.getByLabel("Discount").inputValue()).toBe("5");
    await sup.getByRole("button", { name: "Save" }).click();
    await sup.waitFor({ state: "detached" });
    const cSaved = (await view()).suppliers.find((v) => v.input.id === c.id)!.input;
    expect([cSaved.notes, Number(cSaved.discountPct)]).toEqual(["No reply yet", 5]);

    const lineDialog = p.getByTestId("line-dialog");
    await p.locator('tr[data-line="Formwork"]').dblclick();
    await expect.poll(() => lineDialog.getByLabel("Unit").inputValue()).toBe("m3");
    const formwork = (await view()).lines.find((l) => l.description === "Formwork")!;
    await ok("save_quote_line", { packageId: pkgId, version: await ok<number>("project_version_of", { projectId }), line: { ...formwork, unit: "m2" } });
    await lineDialog.getByLabel("Description").fill("Formwork to walls");
    await lineDialog.getByRole("button", { name: "Save" }).click();
    await expect.poll(() => lineDialog.getByTestId("conflict-notice").textContent()).toBe(conflict);
    await expect.poll(() => lineDialog.getByLabel("Unit").inputValue()).toBe("m2");
    await lineDialog.getByRole("button", { name: "Save" }).click();
    await lineDialog.waitFor({ state: "detached" });
    const lineSaved = (await view()).lines.find((l) => l.id === formwork.id)!;
    expect([lineSaved.description, lineSaved.unit]).toEqual(["Formwork to walls", "m2"]);

    await p.getByRole("button", { name: "Adopt rates…" }).click();
    const adopt = p.getByTestId("adopt-dialog");
    await adopt.getByLabel("Supplier").selectOption({ label: "A" });
    await adopt.getByLabel("Markup").fill("10");
    await adopt.getByRole("button", { name: "Adopt rates" }).click();
    await expect.poll(() => p.getByTestId("adopt-done").textContent()).toBe("2 BoQ rates written.");
    expect(await rates()).toEqual(["5.5", "8.25"]);

    await openWindow(p, "boq");
    await p.getByTestId("boq-grid").waitFor();
    await p.getByRole("button", { name: "Undo" }).click();
    await expect.poll(rates).toEqual(["1", "1"]);

    // A line whose item was deleted since is gone past and named; the other adopts.
    const formworkItem = (await ok<{ items: { id: number; ref: string }[] }>("load_boq", { projectId })).items.find((i) => i.ref === "1.2")!;
    await ok("delete_boq_items", { projectId, version: await ok<number>("project_version_of", { projectId }), ids: [formworkItem.id] });
    await openWindow(p, "quotations");
    await p.getByRole("button", { name: "Adopt rates…" }).click();
    await adopt.getByLabel("Supplier").selectOption({ label: "A" });
    await adopt.getByLabel("Markup").fill("10");
    await adopt.getByRole("button", { name: "Adopt rates" }).click();
    await expect.poll(() => p.getByTestId("adopt-done").textContent()).toBe("1 BoQ rate written. Not adopted, the item deleted from the BoQ: 1.2 (deleted).");
    expect(await rates()).toEqual(["5.5"]);
  });
});
