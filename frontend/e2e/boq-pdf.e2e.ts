// A BoQ read from a PDF against the real back end: a three-page bill shows
// its bills and findings and is imported; a PDF without text shows what the
// reader found, without offering an assistant that is not set up; a text
// file named .pdf shows the reader's message.
import { writeFileSync } from "node:fs";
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
  textPdf,
  toolbarAction,
} from "./harness";

let server: Server;
let browser: Browser;
let admin: { username: string; password: string };
let projectId = 0;

const ok = <T>(name: string, args: unknown = {}) => callOk<T>(server, name, args);
type View = { bills: { no: string; name: string }[]; items: { ref: string }[] };

beforeAll(async () => {
  ({ server, admin, projectId } = await startWithProject("DMM-07", "Dammam Depot"));
  const version = await ok<number>("project_version_of", { projectId });
  const row = { billNo: "1", ref: "0.1", description: "Mobilisation", unit: "sum", qty: "1", rate: "5000", remarks: "", isSubItem: false, isSummary: false };
  await ok("append_boq_rows", { projectId, version, rows: [row] });
  writeFileSync(
    join(server.folder, "tender.pdf"),
    textPdf([
      {
        lines: [
          "BILL NO. 1 - EARTHWORKS",
          "Item Description Unit Qty Rate Amount",
          "1.1 Excavation in soft soil m3 1,250.50 12.00 15,006.00",
          "1.2 Backfilling m3 400 8.50 3,400.00",
          "BILL NO. 2 - CONCRETE",
          "2 CONCRETE WORKS",
          "2.1 Blinding concrete m3 50 300.00 15,000.00",
          "2.3 Columns m3 30 500.00 14,000.00",
        ],
      },
      { lines: ["2.4 Slabs m3 200 420.00 84,000.00", "Total carried to collection 113,000.00"] },
      { lines: ["BILL NO. 3 - FINISHES", "3.1 Plaster to walls m2 900 25.00 22,500.00", "Page 3 of 3"] },
    ]),
  );
  writeFileSync(
    join(server.folder, "scan.pdf"),
    textPdf([
      { lines: [], image: true },
      { lines: [], image: true },
    ]),
  );
  writeFileSync(join(server.folder, "notes.pdf"), "Minutes of the tender meeting, not a PDF.\n");
  browser = await signOutToBrowser(server);
});
afterAll(() => stopAll(browser, server));

const page = () => browser.page;
const importFrom = async (name: string) => {
  await toolbarAction(page(), "BOQ actions", "Import");
  await answerFileDialog(page(), join(server.folder, name), "Preview");
};

describe("BoQ from a PDF", () => {
  it("previews a three-page PDF and imports its rows into the bills it shows", async () => {
    const p = page();
    await enterShell(p, server, admin);
    await openProject(p, "DMM-07");
    await openWindow(p, "boq");
    await p.getByTestId("boq-grid").waitFor();

    await importFrom("tender.pdf");
    const d = p.getByTestId("import-preview-dialog");
    const bills = d.getByTestId("import-bills").locator("tbody tr");
    await expect
      .poll(() => bills.allTextContents())
      .toEqual(["EARTHWORKS218,406.0018,406.00adds to bill 1", "CONCRETE3114,000.00113,000.00new bill", "FINISHES122,500.0022,500.00new bill"]);
    const report = d.getByTestId("import-report").locator("li");
    await expect
      .poll(() => report.allTextContents())
      .toEqual([
        "Page 1, item 2.3: Quantity × rate (30 × 500.00) does not match the amount 14000.00. Check the item in the PDF; the quantity and rate are imported, the amount is recalculated.",
      ]);
    // Only the workbook reader's "warning" is highlighted.
    expect(await report.first().getAttribute("class")).toBeNull();
    await snap(p, "boq-pdf-01-preview");

    await d.getByRole("button", { name: "Import 7 rows" }).click();
    await d.waitFor({ state: "detached" });
    await expect.poll(() => p.getByTestId("status-message").textContent()).toBe("7 rows imported. Undo removes them in one step.");
    const view = await ok<View>("load_boq", { projectId });
    expect(view.bills.map((b) => `${b.no} ${b.name}`)).toEqual(["1 Bill 1", "2 CONCRETE", "3 FINISHES"]);
    expect(view.items.map((i) => i.ref)).toEqual(["0.1", "1.1", "1.2", "2", "2.1", "2.3", "2.4", "3.1"]);
    await expect.poll(async () => (await p.locator(".boq-band").allTextContents()).join(" | ")).toMatch(/2 CONCRETE.*3 FINISHES/);
    await snap(p, "boq-pdf-02-imported");
  });

  it("shows what the reader found in a PDF without text, and offers no assistant that is not there", async () => {
    const p = page();
    await importFrom("scan.pdf");
    const d = p.getByTestId("import-preview-dialog");
    await expect
      .poll(() => d.getByTestId("import-report").locator("li").allTextContents())
      .toEqual(["PDF: No BOQ items were recognised in 2 page(s). Use an Excel copy of the BOQ, or switch on the AI assistant to read this layout."]);
    expect(await d.getByTestId("import-bills").locator("tbody tr").count()).toBe(0);
    expect(await p.getByTestId("import-ask-assistant").count()).toBe(0);
    expect(await d.getByRole("button", { name: "Import 0 rows" }).isDisabled()).toBe(true);
    await snap(p, "boq-pdf-03-no-items");
    await d.getByRole("button", { name: "Cancel" }).click();
  });

  it("shows the reader's message for a text file named .pdf", async () => {
    const p = page();
    await importFrom("notes.pdf");
    const d = p.getByTestId("import-preview-dialog");
    await expect
      .poll(() => d.getByTestId("dialog-error").textContent())
      .toMatch(/^Cannot read the text of this PDF \(.+\)\. A scanned PDF needs the AI assistant or an Excel copy\.$/);
    await expect.poll(() => d.getByRole("button", { name: "Import 0 rows" }).isDisabled()).toBe(true);
    await snap(p, "boq-pdf-04-not-a-pdf");
    await d.getByRole("button", { name: "Cancel" }).click();
  });
});
