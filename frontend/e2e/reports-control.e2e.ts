// The control, register, notice and pre-contract reports against the real
// back end: each builds in the Reports window, a register and the tender go
// out as PDF and workbook, and the Help menu's export check finds the sample
// workbook valid.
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
  signOutToBrowser,
  snap,
  startWithProject,
  stopAll,
  toolbarAction,
} from "./harness";

let server: Server;
let browser: Browser;
let admin: { username: string; password: string };

beforeAll(async () => {
  let projectId = 0;
  ({ server, admin, projectId } = await startWithProject("RPT-02", "Harbour Depot"));
  await addBillWithItem(server, projectId, { no: "1", name: "Substructure" }, { ref: "1.1", description: "Excavation", unit: "m3", qty: "100", rate: "45.5" });
  const version = await callOk<number>(server, "project_version_of", { projectId });
  const values = {
    party: "Gulf Rebar Trading LLC",
    description: "Reinforcement steel, grade 60, cut and bent",
    cost_code: "materials",
    committed: "125000",
    invoiced: "40000",
    paid: "25000",
  };
  await callOk(server, "save_register_row", { projectId, version, register: "commitments", row: { ref: "", status: "Open", values } });
  browser = await signOutToBrowser(server);
});
afterAll(() => stopAll(browser, server));

const TITLES = [
  "Cash flow (gross & net)",
  "Curves & earned value",
  "Cost value reconciliation",
  "Cost report by bill",
  "Cost report by cost category",
  "Schedule health check",
  "Issues list",
  "Risk & opportunity register",
  "Claims & EOT register",
  "Bonds, guarantees & insurances",
  "Tender register",
  "Tender clarifications register",
  "Dayworks register",
  "Contra-charges register",
  "Commitments register",
  "Price adjustment",
  "Contractual notices log",
  "Tender adjudication",
  "Quotation comparison summary",
  "Rate analyses",
];

describe("control, register and pre-contract reports", () => {
  it("builds each, exports a register and the tender, and checks the workbook writer", async () => {
    const p = browser.page;
    const win = p.getByTestId("reports-window");
    const doc = p.getByTestId("report-doc");
    await enterShell(p, server, admin);
    await openProject(p, "RPT-02");
    await openWindow(p, "reports");
    for (const title of TITLES) {
      await win.getByRole("navigation", { name: "Reports" }).getByRole("button", { name: title, exact: true }).click();
      await expect.poll(() => doc.locator("h2").textContent()).toBe(title);
      expect(await win.getByRole("alert").count()).toBe(0);
    }

    for (const [title, name] of [
      ["Commitments register", "commitments"],
      ["Tender adjudication", "tender"],
    ]) {
      await win.getByRole("navigation", { name: "Reports" }).getByRole("button", { name: title, exact: true }).click();
      await expect.poll(() => doc.locator("h2").textContent()).toBe(title);
      if (name === "commitments") {
        // Wider than the narrowest window even drawn smaller: the report
        // scrolls sideways and the table's reference column stays put.
        expect(await doc.locator("tfoot td").allTextContents()).toEqual(expect.arrayContaining(["Total", "125,000.00"]));
        await p.setViewportSize({ width: 960, height: 800 });
        const pane = win.locator(".rp-doc");
        const ref = doc.locator("tbody td").first();
        await expect.poll(() => pane.evaluate((el) => el.scrollWidth > el.clientWidth)).toBe(true);
        const before = (await ref.boundingBox())!.x;
        await pane.evaluate((el) => (el.scrollLeft = el.scrollWidth));
        expect(await pane.evaluate((el) => el.scrollLeft)).toBeGreaterThan(0);
        expect((await ref.boundingBox())!.x).toBe(before);
        await pane.evaluate((el) => (el.scrollLeft = 0));
        await p.setViewportSize({ width: 1280, height: 800 });
      }
      await snap(p, `reports-control-${name}`);
      for (const [action, ext] of [
        ["Export PDF…", "pdf"],
        ["Export Excel…", "xlsx"],
      ]) {
        const file = join(server.folder, `${name}.${ext}`);
        await toolbarAction(p, "Report actions", action);
        await answerFileDialog(p, file, "Export");
        await expect.poll(() => existsSync(file), { timeout: 30_000 }).toBe(true);
      }
      expect(
        readFileSync(join(server.folder, `${name}.pdf`))
          .subarray(0, 5)
          .toString(),
      ).toBe("%PDF-");
    }

    await chooseMenu(p, "Help", "Check Excel export…");
    await expect.poll(() => p.getByTestId("status-message").textContent(), { timeout: 30_000 }).toBe("Workbook is valid");
  });
});
