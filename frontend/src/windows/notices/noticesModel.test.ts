import { describe, expect, it } from "vitest";
import type { NoticeTemplate, RegisterRowView } from "../../generated/bindings";
import {
  claimChoices,
  copyOf,
  daysOf,
  letterText,
  placeholderQuestion,
  placeholdersLeft,
  templateGroups,
  templateTimeBar,
  timeBarShown,
  withSentDate,
} from "./noticesModel";

const tpl = (id: number, form: string, clause: string, title: string, days = 28): NoticeTemplate => ({
  id,
  form,
  clause,
  type: "claim",
  title,
  body: "",
  days,
  builtin: true,
});

describe("notices model", () => {
  // The letter fills the notice's own fields as they stand; what is left is
  // what the question names, every placeholder of it.
  it("finds the placeholders a letter written now would still hold", () => {
    const notice: { no: string; clause: string; recipient: string; subject: string; date: string | null; eventDate: string | null } = {
      no: "N-002",
      clause: "20.1",
      recipient: "The Engineer",
      subject: "Delay",
      date: null,
      eventDate: null,
    };
    const cases: [string, Partial<typeof notice>, string, string, string[]][] = [
      ["fields filled", {}, "To: {{to}}, {{ ref }} {{subject}} cl. {{clause}}", "To: The Engineer, N-002 Delay cl. 20.1", []],
      ["an edited recipient", { recipient: "Resident Engineer" }, "To: {{to}}", "To: Resident Engineer", []],
      [
        "blank fields and the user's own",
        { recipient: " ", date: null },
        "{{date}} {{to}} {{event_date}} {{details}} {{certificate}}",
        "{{date}} {{to}} {{event_date}} {{details}} {{certificate}}",
        ["{{date}}", "{{to}}", "{{event_date}}", "{{details}}", "{{certificate}}"],
      ],
      ["dates set", { date: "2026-01-05", eventDate: "2026-01-02" }, "{{date}}: on {{event_date}}", "2026-01-05: on 2026-01-02", []],
      ["a subject holding one", { subject: "{{details}}" }, "Re: {{subject}}; {{ details }}", "Re: {{details}}; {{ details }}", ["{{details}}", "{{ details }}"]],
      ["the same one twice", {}, "{{details}} and {{details}}", "{{details}} and {{details}}", ["{{details}}"]],
      ["braces alone and an unclosed one", {}, "{{to}}: braces { alone } and {{unclosed", "The Engineer: braces { alone } and {{unclosed", []],
    ];
    for (const [name, change, body, letter, left] of cases) {
      const n = { ...notice, ...change, body };
      expect(letterText(n), name).toBe(letter);
      expect(placeholdersLeft(n), name).toEqual(left);
    }
    expect(placeholderQuestion("N-002", ["{{details}}"])).toBe(
      "The text of notice N-002 still holds the placeholder {{details}}. Write the letter with it as it stands?",
    );
    expect(placeholderQuestion("N-002", ["{{to}}", "{{details}}"])).toBe(
      "The text of notice N-002 still holds the placeholders {{to}}, {{details}}. Write the letter with them as they stand?",
    );
  });

  it("words the time-bar states in their colours", () => {
    expect(timeBarShown(null)).toBeNull();
    expect(timeBarShown({ state: "noEvent" })).toBeNull();
    expect(timeBarShown({ state: "open", days: 0 })).toEqual({ text: "0 day(s) left", className: "nt-bar-open" });
    expect(timeBarShown({ state: "late", days: 7 })).toEqual({ text: "late by 7 day(s)", className: "nt-bar-bad" });
    expect(timeBarShown({ state: "barred", days: 3 })).toEqual({ text: "time-barred 3 day(s) ago", className: "nt-bar-bad" });
    expect(timeBarShown({ state: "inTime" })).toEqual({ text: "in time", className: "nt-bar-good" });
  });

  it("groups templates by form in the order forms first occur", () => {
    const groups = templateGroups([tpl(8, "General", "", "Early warning"), tpl(1, "Form B", "20.1", "Claim"), tpl(2, "Form B", "8.4", "Delay")]);
    expect(groups).toEqual([
      { form: "General", entries: [{ id: 8, label: "Early warning" }] },
      {
        form: "Form B",
        entries: [
          { id: 1, label: "20.1 — Claim" },
          { id: 2, label: "8.4 — Delay" },
        ],
      },
    ]);
    expect(templateTimeBar(0)).toBe("—");
    expect(templateTimeBar(28)).toBe("28 d");
    expect(copyOf(tpl(1, "F", "1", "Claim"))).toMatchObject({ id: null, builtin: false, title: "Claim (copy)" });
  });

  it("labels claims by reference and event, cut to 60 characters", () => {
    const row = (id: number, ref: string, event?: string): RegisterRowView => ({
      id,
      ref,
      status: "",
      values: event === undefined ? {} : { event },
      flag: null,
      flagLevel: null,
    });
    const [a, b] = claimChoices([row(1, "CL-001", "Flood"), row(2, "CL-002", "é".repeat(80))]);
    expect(a).toEqual({ id: 1, label: "CL-001 Flood" });
    expect(Array.from(b.label)).toHaveLength(60);
    expect(claimChoices([row(3, "CL-3")])[0].label).toBe("CL-3 ");
    expect([daysOf("14"), daysOf(" 7 "), daysOf("")]).toEqual([14, 7, 0]);
    expect(() => daysOf("x")).toThrow("Time-bar (days) must be a whole number.");
  });
});

describe("the date a notice is sent on", () => {
  it.each([
    // Marked sent without a date: today.
    ["draft", null, "sent", "2026-03-02"],
    // A date given stays, and another status takes none.
    ["draft", "2026-02-20", "sent", "2026-02-20"],
    ["sent", null, "acknowledged", null],
    ["sent", "2026-02-20", "draft", "2026-02-20"],
  ])("%s on %j, then %s: %j", (from, date, to, want) => {
    expect(withSentDate({ status: from, date }, to, "2026-03-02").date).toBe(want);
  });
});
