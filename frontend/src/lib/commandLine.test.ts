import { describe, expect, it } from "vitest";
import type { ModuleDef, WindowKey } from "../generated/bindings";
import { matchCommands, matchWindows, noMatchText, type CommandPlace } from "./commandLine";

const w = (key: WindowKey, title: string, alias: string): ModuleDef => ({
  key,
  title,
  alias,
  stage: 1,
  available: true,
  needsProject: false,
});

const catalogue = [
  w("boq_pricing", "BOQ pricing & rate AI", "PRICE"),
  w("boq", "BOQ workspace", "BOQ"),
  w("ipc_calendar", "IPA / IPC calendar", "IPCCAL"),
  w("payment_applications", "Payment applications", "IPC"),
  w("expenses", "Expenses (actual cost)", "EXP"),
  w("cvr", "CVR – cost & value", "CVR"),
  w("dashboard", "Cost dashboard", "DASH"),
  w("cost_report", "Cost report & CVR", "COSTREP"),
];

describe("matchWindows", () => {
  it.each([
    // alias first even when another title starts with the query
    ["boq", ["boq", "boq_pricing"]],
    // the alias beats a title that only contains it
    ["ipc", ["payment_applications", "ipc_calendar"]],
    ["  IPC  ", ["payment_applications", "ipc_calendar"]],
    // prefixes in catalogue order, then substrings in catalogue order
    ["cost", ["dashboard", "cost_report", "expenses", "cvr"]],
    // an alias is matched exactly, never by its prefix
    ["ipcc", []],
    ["IPCCAL", ["ipc_calendar"]],
    // an alias that is also a prefix of other titles keeps its own first
    ["cvr", ["cvr", "cost_report"]],
    ["– cost", ["cvr"]],
    ["", []],
    ["   ", []],
    ["zzz", []],
  ])("%j gives %j", (query, keys) => {
    expect(matchWindows(query, catalogue).map((m) => m.key)).toEqual(keys);
  });

  it("only offers the windows it is given", () => {
    const visible = catalogue.filter((m) => m.key !== "payment_applications");
    expect(matchWindows("ipc", visible).map((m) => m.key)).toEqual(["ipc_calendar"]);
  });

  // The words people use for a window come after every title.
  const words = { payment_applications: ["certificate", "interim payment"], ipc_calendar: ["certificate dates"], boq: ["import boq", "cost items"] };
  it.each([
    ["certificate", ["payment_applications", "ipc_calendar"]],
    ["Interim", ["payment_applications"]],
    ["import boq", ["boq"]],
    ["cost", ["dashboard", "cost_report", "expenses", "cvr", "boq"]],
  ])("%j with words gives %j", (query, keys) => {
    expect(matchWindows(query, catalogue, words).map((m) => m.key)).toEqual(keys);
  });
});

describe("noMatchText", () => {
  it.each([
    // a window the user may not open is named by its catalogue title, the alias's first
    ["boq", "You have no access to BOQ workspace."],
    ["dash", "You have no access to Cost dashboard."],
    // nothing in the whole catalogue
    [" zzz ", "No window matches “zzz”."],
  ])("%j says %j", (query, text) => {
    expect(noMatchText(query, catalogue)).toBe(text);
  });
});

describe("matchCommands", () => {
  const terms: CommandPlace = { label: "Contract and cut-off calendar", window: "ipc_calendar", intent: "terms", words: ["contract terms", "retention", "VAT"] };
  const claims: CommandPlace = { label: "Claims & EOT register", window: "registers", intent: "claims" };
  const lock: CommandPlace = { label: "Lock", action: "lock", words: ["lock screen"] };
  const record: CommandPlace = { label: "Record payment", window: "payment_applications", intent: "record", words: ["certificate paid"] };
  const shown = (query: string, windows = catalogue) =>
    matchCommands(query, windows, [terms, claims, lock, record], { payment_applications: ["certificate"] }).map((m) =>
      !m.module ? `action:${m.place?.action}` : m.place ? `${m.module.key}:${m.place.intent}` : m.module.key,
    );
  it.each([
    // a word of what the place holds finds it, in any case
    ["retention", ["ipc_calendar:terms"]],
    ["Terms", ["ipc_calendar:terms"]],
    ["vat", ["ipc_calendar:terms"]],
    // the windows first, then the place by its label
    ["ipc", ["payment_applications", "ipc_calendar"]],
    ["contract", ["ipc_calendar:terms"]],
    // a window by its word, then an action in it; the shell's own actions belong to no window
    ["certificate", ["payment_applications", "payment_applications:record"]],
    ["record payment", ["payment_applications:record"]],
    ["lock", ["action:lock"]],
    ["", []],
  ])("%j gives %j", (query, want) => {
    expect(shown(query)).toEqual(want);
  });
  it("leaves out a place in a window the user may not open", () => {
    expect(
      shown(
        "retention",
        catalogue.filter((m) => m.key !== "ipc_calendar"),
      ),
    ).toEqual([]);
    expect(
      shown(
        "record",
        catalogue.filter((m) => m.key !== "payment_applications"),
      ),
    ).toEqual([]);
  });
});
