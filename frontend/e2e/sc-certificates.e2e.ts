// Subcontract certificates and payments against the real back end: the
// administrator opens a certificate, types one line's quantity to date and
// the other's for this certificate, certifies it, pays it in two interim
// payments until it is paid, meets the retention refusal and exports the
// certificate workbook.
import { existsSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  answerFileDialog,
  type Browser,
  callOk,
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
const version = () => ok<number>("project_version_of", { projectId });

beforeAll(async () => {
  ({ server, admin, projectId } = await startWithProject("DMM-04", "Harbour Walk"));
  const subcontractorId = await ok<number>("save_subcontractor", {
    subcontractor: { id: null, name: "Gulf Steel", trade: "Steel", contact: "", phone: "", email: "", crNo: "", vatNo: "", rating: 0, notes: "" },
  });
  // Retention 10 % without a limit; no VAT, no advance.
  const sc = await ok<number>("save_subcontract", {
    projectId,
    version: await version(),
    subcontract: {
      id: null,
      subcontractorId,
      ref: "SC-001",
      package: "Rebar",
      value: null,
      retentionPct: "10",
      retentionLimitPct: "0",
      advancePct: "0",
      recoveryPct: "0",
      vatPct: "0",
      payDays: 30,
      mosPct: "0",
      status: "active",
    },
  });
  for (const [code, description, qty, rate] of [
    ["S-01", "Excavation", "100", "50"],
    ["S-02", "Backfill", "200", "25"],
  ]) {
    await ok("save_sc_line", {
      subcontractId: sc,
      version: await version(),
      line: { id: null, boqItemId: null, subItemCode: code, description, unit: "m3", qty, rate, splitPct: null, splitQty: null },
    });
  }
  browser = await signOutToBrowser(server);
});
afterAll(() => stopAll(browser, server));

const page = () => browser.page;
const tab = (name: string) => page().getByRole("tab", { name, exact: true });

describe("subcontract certificates", () => {
  it("takes a certificate from quantities to paid, and exports it", async () => {
    const p = page();
    await enterShell(p, server, admin);
    await openProject(p, "DMM-04");
    await openWindow(p, "subcontractors");
    await p.locator('tr[data-subcontract="SC-001"]').click();
    await tab("Certificates").click();

    // The first certificate at a cut-off typed in the dialog.
    await p.getByRole("button", { name: "New certificate" }).click();
    const sd = p.getByTestId("start-cert-dialog");
    await sd.getByLabel("Cut-off").fill("2025-01-31");
    await sd.getByLabel("Cut-off").press("Enter");
    await sd.waitFor({ state: "detached" });
    const view = p.getByTestId("certificate-view");
    await expect.poll(() => view.getByTestId("cert-status").textContent()).toBe("Draft");

    // A quantity box starts empty: a click and 60 typed is 60, not 600.
    const s01 = view.getByLabel("This certificate S-01");
    expect(await s01.inputValue()).toBe("");
    await s01.click();
    await p.keyboard.type("60");
    expect(await s01.inputValue()).toBe("60");

    // One line to date, the other for this certificate alone.
    await view.getByLabel("To date S-01").fill("40");
    await view.getByLabel("This certificate S-02").fill("80");
    await view.getByRole("button", { name: "Save quantities" }).click();
    const amounts = view.getByTestId("cert-lines").locator('[data-col="amount"]');
    await expect.poll(() => amounts.allTextContents()).toEqual(["2,000.00", "2,000.00"]);
    await expect.poll(() => view.getByLabel("To date S-02").inputValue()).toBe("80");
    const figure = (label: string) => view.locator(`[data-figure="${label}"]`);
    await expect.poll(() => figure("Retention").textContent()).toBe("400.00");
    await expect.poll(() => figure("Amount due").textContent()).toBe("3,600.00");

    await view.getByRole("button", { name: "Certify" }).click();
    const cd = p.getByTestId("certify-dialog");
    await cd.getByLabel("Certified on").fill("2025-02-05");
    await cd.getByLabel("Certified on").press("Enter");
    await cd.waitFor({ state: "detached" });
    await expect.poll(() => view.getByTestId("cert-status").textContent()).toBe("Certified");
    await snap(p, "72-sc-certificate");

    // Two interim payments until it is paid.
    await tab("Payments").click();
    const pd = p.getByTestId("payment-dialog");
    for (const amount of ["1600", "2000"]) {
      await p.getByRole("button", { name: "Add payment" }).click();
      await pd.getByLabel("Certificate").selectOption({ index: 1 });
      await pd.getByLabel("Amount").fill(amount);
      await pd.getByLabel("Amount").press("Enter");
      await pd.waitFor({ state: "detached" });
    }
    await expect.poll(() => p.getByTestId("payment-list").locator("tbody tr").count()).toBe(2);
    // The payments are reached by the keyboard: arrows move from the one last
    // saved, Enter edits the one chosen.
    await p.getByTestId("payment-list").focus();
    await p.keyboard.press("ArrowUp");
    await p.keyboard.press("Enter");
    await expect.poll(() => pd.locator(".dialog-head").textContent()).toBe("Edit payment");
    expect(await pd.getByLabel("Amount").inputValue()).toBe("1600.00");
    await pd.getByRole("button", { name: "Cancel" }).click();
    await pd.waitFor({ state: "detached" });
    type Detail = { certificates: { status: string; paid: string }[] };
    const sc = (await ok<{ id: number }[]>("list_subcontracts", { projectId }))[0].id;
    expect((await ok<Detail>("get_subcontract", { id: sc })).certificates.map((c) => [c.status, c.paid])).toEqual([["paid", "3600.00"]]);

    // A release above the retention held is refused in the back end's words.
    await p.getByRole("button", { name: "Add payment" }).click();
    await pd.getByLabel("Type").selectOption("retention");
    await pd.getByLabel("Amount").fill("500");
    await pd.getByRole("button", { name: "Add payment" }).click();
    await expect.poll(() => pd.getByTestId("dialog-error").textContent()).toBe("Only 400.00 of retention is held.");
    await pd.getByRole("button", { name: "Cancel" }).click();

    await tab("Certificates").click();
    await expect.poll(() => p.locator('tr[data-cert="1"] [data-col="status"]').textContent()).toBe("Paid");
    const path = join(server.folder, "certificate.xlsx");
    await view.getByRole("button", { name: "Export to Excel…" }).click();
    await answerFileDialog(p, path, "Export");
    await expect.poll(() => p.getByTestId("status-message").textContent()).toBe("Exported certificate.xlsx.");
    expect(existsSync(path)).toBe(true);
  });
});
