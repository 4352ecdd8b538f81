// The commercial audit window against the real back end: a run to a cut-off,
// its findings filtered, a narrative saved, the report previewed in Arabic and
// exported to Excel and PDF; a viewer-edition member reads it but cannot save.
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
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
} from "./harness";

let server: Server;
let browser: Browser;
let admin: { username: string; password: string };
let projectId = 0;

const ok = <T>(name: string, args: unknown = {}) => callOk<T>(server, name, args);

beforeAll(async () => {
  ({ server, admin, projectId } = await startWithProject("AUD-01", "Harbour Quay"));
  await addViewerMember(server, projectId, { name: "Cami Commercial", username: "cami", role: "commercial" });
  await addBillWithItem(server, projectId, { no: "1", name: "Quay wall" }, { ref: "1.1", description: "Piling", unit: "m", qty: "10", rate: "100" });
  browser = await signOutToBrowser(server);
});
afterAll(() => stopAll(browser, server));

const page = () => browser.page;
const win = () => page().getByTestId("audit-window");
const status = () => page().getByTestId("status-message").textContent();
const findingRows = () => win().locator('[data-testid="audit-findings"] tbody tr');

async function exportAs(format: "Excel" | "PDF", lang: "English" | "Arabic", file: string): Promise<void> {
  await toolbarAction(page(), "Commercial audit", "Export…");
  const dialog = page().getByTestId("audit-export-dialog");
  await dialog.getByLabel("Format").selectOption({ label: format });
  if (format === "PDF") await dialog.getByLabel("Language").selectOption({ label: lang });
  await dialog.getByRole("button", { name: "Export…" }).click();
  await answerFileDialog(page(), file, "Export");
  await dialog.waitFor({ state: "detached", timeout: 30_000 });
}

describe("commercial audit", () => {
  it("runs, filters, keeps a narrative, previews in Arabic and exports", async () => {
    const p = page();
    await enterShell(p, server, admin);
    await openProject(p, "AUD-01");
    await openWindow(p, "commercial_audit");
    await win().getByText("No audit has been run on this project yet.", { exact: false }).waitFor();

    await win().getByLabel("Cut-off").fill("2026-03-31");
    await win().getByRole("button", { name: "Run audit" }).click();
    await expect.poll(() => win().getByTestId("audit-summary").textContent()).toContain("2026-03-31");
    const run = await ok<{ id: number; totalAtRisk: string; findings: { audit: string; severity: string }[] }>("latest_commercial_audit", { projectId });
    expect(await win().locator('[data-area="Revenue leakage"] [data-field="count"]').textContent()).toBe(
      String(run.findings.filter((f) => f.audit === "revenue").length),
    );
    expect(await findingRows().count()).toBe(run.findings.length);
    await snap(p, "commercial-audit-01-run");

    // Each severity filter shows exactly that severity's findings.
    for (const [severity, label] of [
      ["info", "Information"],
      ["high", "High"],
    ] as const) {
      await win().getByLabel("Severity").selectOption({ label });
      await expect.poll(() => findingRows().count()).toBe(run.findings.filter((f) => f.severity === severity).length);
    }
    await win().getByLabel("Severity").selectOption({ label: "All" });
    await win().getByLabel("Area").selectOption({ label: "Final account" });
    await expect.poll(() => findingRows().count()).toBe(run.findings.filter((f) => f.audit === "final_account").length);

    await win().getByRole("tab", { name: "Narrative" }).click();
    await win().getByLabel("Narrative").fill(" Margins hold; chase the final account. ");
    await win().getByRole("button", { name: "Save", exact: true }).click();
    await expect.poll(status).toBe("Narrative saved.");
    expect((await ok<{ narrative: string }>("latest_commercial_audit", { projectId })).narrative).toBe(" Margins hold; chase the final account. ");
    // The assistant is off: its refusal shows and the editor keeps what was typed.
    await win().getByRole("button", { name: "Draft with the assistant" }).click();
    await expect.poll(() => win().textContent()).toContain("The AI assistant is switched off.");
    expect(await win().getByLabel("Narrative").inputValue()).toBe(" Margins hold; chase the final account. ");

    await win().getByRole("tab", { name: "Report" }).click();
    const blocks = win().getByTestId("audit-report-blocks");
    await expect.poll(() => blocks.locator(".rb-text").textContent()).toBe(" Margins hold; chase the final account. ");
    await win().getByLabel("Language").selectOption({ label: "Arabic" });
    await expect.poll(() => blocks.getAttribute("dir")).toBe("rtl");
    expect(await blocks.locator("dt").first().textContent()).toBe("تاريخ القطع");
    expect(await blocks.locator("tfoot td").first().textContent()).toBe("الإجمالي");
    await snap(p, "commercial-audit-02-arabic");

    const xlsx = join(server.folder, "audit.xlsx");
    await exportAs("Excel", "English", xlsx);
    await expect.poll(status).toBe("Exported audit.xlsx.");
    expect(readFileSync(xlsx).subarray(0, 2).toString()).toBe("PK");
    const pdf = join(server.folder, "audit.pdf");
    await exportAs("PDF", "Arabic", pdf);
    await expect.poll(status).toBe("Exported audit.pdf.");
    expect(existsSync(pdf) && readFileSync(pdf).subarray(0, 5).toString()).toBe("%PDF-");
  });

  it("lets a viewer-edition member read the audit but not save its narrative", async () => {
    const p = page();
    await chooseMenu(p, "File", "Sign out");
    await signInFirstTime(p, "cami", "temporary pw 1", "commercial viewer 26");
    await openProject(p, "AUD-01");
    await openWindow(p, "commercial_audit");
    await expect.poll(() => win().getByTestId("audit-summary").textContent()).toContain("2026-03-31");
    await win().getByRole("tab", { name: "Narrative" }).click();
    expect(await win().getByLabel("Narrative").inputValue()).toBe(" Margins hold; chase the final account. ");
    expect(await win().getByLabel("Narrative").getAttribute("readonly")).not.toBeNull();
    expect(await win().getByRole("button", { name: "Save", exact: true }).count()).toBe(0);
    expect(await win().getByRole("button", { name: "Draft with the assistant" }).count()).toBe(0);
  });
});
