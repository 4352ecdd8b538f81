// A new user's second month at 1280×800, against the real back end: the words
// people use find their window or action on the command line; the terms
// refuse a day count that is no number in words and send nothing, then save
// and say so in the status bar; a notice is drafted and edited beside its
// letter as it reads; a taken-over certificate's figures read as money; the
// details pane names the role in words.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { type Browser, callOk, enterShell, openProject, openWindow, type Server, signOutToBrowser, snap, startWithProject, stopAll } from "./harness";

let server: Server;
let browser: Browser;
let admin: { username: string; password: string };
let projectId = 0;

const ok = <T>(name: string, args: unknown = {}) => callOk<T>(server, name, args);
const version = () => ok<number>("project_version_of", { projectId });

beforeAll(async () => {
  ({ server, admin, projectId } = await startWithProject("NEW-02", "Second Month"));
  // A certificate taken over from before the program, entered as it was issued.
  const hist = { wd: "300000", vo: "0", claims: "0", mos: "40000", gross: "340000", ret: "17000", adv: "0", ded: "2500", net: null, vat: null };
  await ok("add_history_period", {
    projectId,
    version: await version(),
    cutoff: "2026-01-31",
    status: "certified",
    certifiedAt: "2026-02-05",
    ipcRef: "IPC-1",
    hist,
  });
  browser = await signOutToBrowser(server);
});
afterAll(() => stopAll(browser, server));

describe("a new user's second month", () => {
  it("finds things by their words, is answered in words and reads figures alike", async () => {
    const p = browser.page;
    expect(p.viewportSize()).toEqual({ width: 1280, height: 800 });
    await enterShell(p, server, admin);
    await openProject(p, "NEW-02");

    // Ctrl K: each word finds its window or action.
    const results = p.getByTestId("command-results").locator(".cmdline-title");
    // Ctrl K selects what the line holds, so each try types the words afresh
    // (a window settling after a dialog may still take the focus once).
    const search = async (words: string) => {
      await expect
        .poll(async () => {
          await p.keyboard.press("Control+k");
          await p.keyboard.type(words);
          const focused = await p.evaluate(() => document.activeElement?.getAttribute("aria-label"));
          return focused === "Command line" && (await results.count()) > 0;
        })
        .toBe(true);
      return results.allTextContents();
    };
    const finds: [string, string[]][] = [
      ["certificate", ["Payment applications", "Payment log & status"]],
      ["payment", ["Payment applications", "Payment log & status", "Record payment…"]],
      ["record payment", ["Record payment…"]],
      ["lock", ["Lock"]],
      ["import", ["Schedule import (XER)", "Take over a running project", "Import BoQ…"]],
      ["import boq", ["Import BoQ…"]],
      ["terms", ["Contract terms…"]],
      ["retention", ["Contract terms…"]],
    ];
    for (const [words, want] of finds) {
      const shown = await search(words);
      for (const title of want) expect(shown, words).toContain(title);
      if (words === "certificate") await snap(p, "newuser-01-command-line");
      if (words !== "retention") await p.keyboard.press("Escape");
    }
    await p.keyboard.press("Enter");

    // The terms: a day count that is no whole number and a date that is no
    // date are named in words, and nothing is sent.
    const terms = p.getByTestId("terms-dialog");
    await terms.waitFor();
    const before = await version();
    await terms.getByLabel("Payment days").fill("soon");
    await terms.getByRole("button", { name: "Save terms" }).click();
    await expect.poll(() => terms.getByTestId("dialog-error").textContent()).toBe("Payment days must be a whole number.");
    await terms.getByLabel("Payment days").fill("30");
    await terms.getByLabel("Start").fill("31/01/2026");
    await terms.getByRole("button", { name: "Save terms" }).click();
    await expect.poll(() => terms.getByTestId("dialog-error").textContent()).toBe("Start must be a date (YYYY-MM-DD).");
    await snap(p, "newuser-02-terms-refused");
    expect(await version()).toBe(before);
    await terms.getByLabel("Start").fill("2026-01-01");
    await terms.getByRole("button", { name: "Save terms" }).click();
    await terms.waitFor({ state: "detached" });
    await expect.poll(() => p.getByTestId("status-message").textContent()).toBe("Contract terms saved.");
    expect((await ok<{ payDays: number; start: string }>("get_terms", { projectId })).payDays).toBe(30);

    // A notice drafted: the letter reads with the fields in place, in sight
    // beside its text, and a time-bar that is no number is refused in words.
    await openWindow(p, "notices");
    const win = p.getByTestId("notices-window");
    await win.getByLabel("Template").selectOption({ label: "20.1 — Notice of claim" });
    await win.getByRole("button", { name: "New notice" }).click();
    const editor = p.getByTestId("notice-editor");
    const reads = editor.getByTestId("letter-read");
    await editor.getByLabel("To", { exact: true }).fill("The Engineer, Harbour Authority");
    await editor.getByLabel("Event date").fill("2026-02-03");
    await editor.getByLabel("Subject", { exact: true }).fill("Late access to the north gate");
    await expect.poll(() => reads.textContent()).toContain("The Engineer, Harbour Authority");
    expect(await reads.textContent()).toContain("Late access to the north gate");
    expect(await reads.textContent()).toContain("2026-02-03");
    expect(await reads.textContent()).not.toContain("{{to}}");
    // The placeholders stay in the text the user edits.
    expect(await editor.getByLabel("Letter").inputValue()).toContain("{{to}}");
    const box = (await reads.boundingBox())!;
    expect(box.y + box.height).toBeLessThanOrEqual(800);
    expect(box.height).toBeGreaterThan(300);
    expect(box.x + box.width).toBeLessThanOrEqual(1280);
    await snap(p, "newuser-03-notice-letter");
    await editor.getByLabel("Time-bar (days)").fill("four weeks");
    await editor.getByRole("button", { name: "Save" }).click();
    await expect.poll(() => editor.getByTestId("dialog-error").textContent()).toBe("Time-bar (days) must be a whole number.");
    await editor.getByLabel("Time-bar (days)").fill("28");
    await editor.getByRole("button", { name: "Save" }).click();
    await editor.waitFor({ state: "detached" });

    // Edited: a new addressee reaches the letter as it reads.
    const row = p.locator('tr[data-no="N-001"]');
    await row.dblclick();
    await expect.poll(() => editor.locator(".dialog-head").textContent()).toBe("Notice N-001");
    await editor.getByLabel("To", { exact: true }).fill("The Engineer's Representative");
    await expect.poll(() => reads.textContent()).toContain("The Engineer's Representative");
    expect(await reads.textContent()).toContain("2026-02-03");
    await editor.getByRole("button", { name: "Save" }).click();
    await editor.waitFor({ state: "detached" });

    // A taken-over certificate's figures read as money, as a live one's do.
    await openWindow(p, "payment_applications");
    await p.locator('tr[data-no="1"]').click();
    const header = p.getByTestId("application-header");
    await expect.poll(() => header.getByLabel("Materials on site (applied)").inputValue()).toBe("40,000.00");
    expect(await header.getByLabel("Materials on site (certified)").inputValue()).toBe("40,000.00");
    expect(await header.getByLabel("Other deductions to date").inputValue()).toBe("2,500.00");
    await snap(p, "newuser-04-past-certificate");

    // The role in words, not its key.
    const details = p.getByTestId("details-pane");
    if (!(await details.count())) await p.getByRole("toolbar", { name: "Toolbar" }).getByRole("button", { name: "Details pane" }).click();
    await expect.poll(() => details.textContent()).toContain("Administrator");
    expect(await details.textContent()).not.toMatch(/Roles\s*admin/);
    await snap(p, "newuser-05-details");

    // The actions the command line finds are carried out: a payment offered
    // on the certificate with something outstanding, the BoQ import's file
    // step, the lock.
    const choose = async (words: string) => {
      await search(words);
      await p.keyboard.press("Enter");
    };
    await choose("record payment");
    const pay = p.getByTestId("payment-dialog");
    await expect.poll(() => pay.locator(".dialog-head").textContent()).toBe("Record payment — application 1");
    await pay.getByRole("button", { name: "Cancel" }).click();
    // The dialog gives the focus back as it goes: only then is Ctrl K pressed.
    await pay.waitFor({ state: "detached" });
    await choose("import boq");
    const files = p.getByTestId("file-browser");
    await files.waitFor();
    await files.getByRole("button", { name: "Cancel" }).click();
    await files.waitFor({ state: "detached" });
    await p.locator('[data-testid="active-window"][data-key="boq"]').waitFor();
    await choose("lock");
    const lock = p.getByTestId("lock-screen");
    await lock.getByLabel("Password").fill(admin.password);
    await lock.getByRole("button", { name: "Unlock" }).click();
    await lock.waitFor({ state: "detached" });
  });
});
