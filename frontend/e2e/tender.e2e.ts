// The tender and the pricing window against the real back end: a two-bill
// tender with one bill's own overheads, the form and a bill saved by one
// click, exported as the adjudication workbook; the rate library searched, edited and filled from a workbook;
// two suggested rates accepted and taken back by one undo in the BOQ.
import { existsSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  answerFileDialog,
  type Browser,
  callOk,
  createProject,
  enterShell,
  openProject,
  openWindow,
  type Server,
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

type Item = { id: number; ref: string; rate: string };
type View = { version: number; items: Item[] };
const view = () => ok<View>("load_boq", { projectId });

const row = (billNo: string, ref: string, description: string, unit: string, qty: string, rate: string) => ({
  billNo,
  ref,
  description,
  unit,
  qty,
  rate,
  remarks: "",
  isSubItem: false,
  isSummary: false,
});
const priceList = () => join(server.folder, "price-list.xlsx");

beforeAll(async () => {
  // Another project's priced BoQ, exported, is the price list to import.
  let source: number;
  ({ server, admin, projectId: source } = await startWithProject("SRC-02", "Earlier tower"));
  await ok("append_boq_rows", {
    projectId: source,
    version: await ok<number>("project_version_of", { projectId: source }),
    rows: [row("1", "S1", "Reinforced concrete walls", "m3", "10", "450"), row("1", "S2", "Steel rebar bars", "t", "2", "3200")],
  });
  await ok("export_boq_excel", { projectId: source, path: priceList(), forEditing: false });
  projectId = await createProject(server, "TND-01", "Harbour offices");
  await ok("append_boq_rows", {
    projectId,
    version: await ok<number>("project_version_of", { projectId }),
    rows: [
      row("1", "1.1", "Excavation", "m3", "100", "10"),
      row("2", "2.1", "Blockwork", "m2", "1", "2500"),
      row("2", "2.2", "Concrete walls", "m3", "5", "0"),
      row("2", "2.3", "Steel rebar", "t", "1", "0"),
    ],
  });
  browser = await signOutToBrowser(server);
});
afterAll(() => stopAll(browser, server));

const page = () => browser.page;
const dialog = (testId: string) => page().getByTestId(testId);
const cells = (testId: string) => page().getByTestId(testId).locator("td").allTextContents();

describe("tender and pricing", () => {
  it("prices a two-bill tender with one bill's own overheads and exports it", async () => {
    const p = page();
    await enterShell(p, server, admin);
    await openProject(p, "TND-01");
    await openWindow(p, "tender");

    const form = p.getByRole("form", { name: "Project markups" });
    await form.getByLabel("Overheads %").fill("10");
    await form.getByLabel("Risk %").fill("5");
    await form.getByLabel("Profit %").fill("10");
    await form.getByLabel("Risk %").press("Enter");
    await expect.poll(() => cells("tender-total")).toEqual(["Total", "3,500.00", "", "", "", "350.00", "192.50", "404.25", "4,446.75", "9.09", "1.2705"]);

    const own = p
      .locator("tr[data-bill]")
      .nth(1)
      .getByLabel(/^Overheads %/);
    await own.fill("12.5");
    await own.press("Enter");
    await expect.poll(() => cells("tender-total")).toEqual(["Total", "3,500.00", "", "", "", "412.50", "195.63", "410.81", "4,518.94", "9.09", "1.2911"]);
    await snap(p, "tender-01-estimate");

    // A refused markup is told on its own bill's row, which keeps what was typed.
    const first = p.locator("tr[data-bill]").first();
    const risk = first.getByLabel(/^Risk %/);
    await risk.fill("lots");
    await risk.press("Enter");
    await expect.poll(() => first.getByTestId("bill-refusal").count()).toBe(1);
    expect(await p.locator("tr[data-bill]").nth(1).getByTestId("bill-refusal").count()).toBe(0);
    expect(await p.getByTestId("window-error").count()).toBe(0);
    expect(await risk.inputValue()).toBe("lots");
    await risk.press("Escape");
    await expect.poll(() => first.getByTestId("bill-refusal").count()).toBe(0);

    // Typed in the form, kept over a visit to another window; then a bill's
    // markup, saved as the click on "Save markups" leaves its row, and the
    // form after it: one user never meets his own save as a newer copy.
    await form.getByLabel("Profit %").fill("6");
    await openWindow(p, "projects");
    await openWindow(p, "tender");
    expect(await form.getByLabel("Profit %").inputValue()).toBe("6");
    await own.fill("10");
    await form.getByRole("button", { name: "Save markups" }).click();
    const stored = async () => {
      const t = await ok<{ profitPct: string; bills: { overheadsPct: string | null }[] }>("get_tender", { projectId });
      return [Number(t.profitPct), Number(t.bills[1].overheadsPct)];
    };
    await expect.poll(stored).toEqual([6, 10]);
    expect(await p.getByTestId("conflict-notice").count()).toBe(0);
    expect(await form.getByLabel("Profit %").inputValue()).toBe("6");

    const path = join(server.folder, "adjudication.xlsx");
    await p.getByRole("button", { name: "Export adjudication workbook…" }).click();
    await answerFileDialog(page(), path, "Export");
    await expect.poll(() => p.getByTestId("export-done").textContent()).toBe(`Adjudication workbook written to ${path}.`);
    expect(existsSync(path)).toBe(true);
  });

  it("searches, edits and imports library rates", async () => {
    const p = page();
    await openWindow(p, "boq_pricing");
    await p.getByRole("button", { name: "New rate" }).click();
    const d = dialog("library-rate-dialog");
    await d.getByLabel("Code").fill("LIB-1");
    await d.getByLabel("Description").fill("Timber door set");
    await d.getByLabel("Unit").fill("no");
    await d.getByLabel("Rate").fill("850");
    await d.getByRole("button", { name: "Save" }).click();
    await p.locator('tr[data-rate="Timber door set"]').waitFor();

    await p.locator('tr[data-rate="Timber door set"]').dblclick();
    await d.getByLabel("Rate").fill("1,250.5");
    await d.getByRole("button", { name: "Save" }).click();
    await expect.poll(() => p.locator('tr[data-rate="Timber door set"] td').nth(3).textContent()).toBe("1,250.50");

    await p.getByRole("button", { name: "Import from workbook…" }).click();
    await answerFileDialog(page(), priceList(), "Import");
    await expect.poll(() => p.getByTestId("library-done").textContent()).toMatch(/^\d+ rates imported\.$/);
    await p.getByLabel("Search").fill("REBAR");
    await expect.poll(() => p.locator("tr[data-rate]").evaluateAll((els) => els.map((e) => e.getAttribute("data-rate")))).toEqual(["Steel rebar bars"]);
    await snap(p, "tender-02-library");
  });

  it("accepts two suggested rates and undoes them in one step", async () => {
    const p = page();
    await p.getByRole("tab", { name: "Suggestions", exact: true }).click();
    await p.getByLabel("Minimum confidence").fill("20");
    await p.getByRole("button", { name: "Suggest rates" }).click();
    await expect.poll(() => p.locator("tr[data-item]").evaluateAll((els) => els.map((e) => e.getAttribute("data-item")))).toEqual(["2.2", "2.3"]);
    await snap(p, "tender-03-suggestions");
    await p.getByRole("button", { name: "Accept 2 rates" }).click();
    await expect.poll(() => p.getByTestId("suggestions-done").textContent()).toContain("2 rates written into the BoQ.");
    const rates = async () => (await view()).items.filter((i) => i.ref === "2.2" || i.ref === "2.3").map((i) => i.rate);
    await expect.poll(rates).not.toEqual(["0", "0"]);
    expect((await rates()).every((r) => r !== "0")).toBe(true);

    await openWindow(p, "boq");
    await p.getByTestId("boq-grid").waitFor();
    await p.getByRole("button", { name: "Undo" }).click();
    await expect.poll(rates).toEqual(["0", "0"]);
  });
});
