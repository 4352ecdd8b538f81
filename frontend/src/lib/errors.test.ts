import { describe, expect, it } from "vitest";
import type { CommandError } from "../generated/bindings";
import { CommandFailure, invoke, setIssuedAsker, setTransport } from "../invoke";
import { ARGUMENT_WORDS, UNREACHABLE_MESSAGE, errorMessage, isConflict, isDeclined, toProblem } from "./errors";

describe("toProblem", () => {
  it.each([
    [new CommandFailure({ kind: "notLoggedIn", message: "Please log in." }, null), { kind: "notLoggedIn", message: "Please log in." }],
    [
      new CommandFailure({ kind: "conflict", message: "Someone saved a newer copy of this project.", currentVersion: 7 }, null),
      { kind: "conflict", message: "Someone saved a newer copy of this project.", currentVersion: 7 },
    ],
    // currentVersion is only meaningful on a conflict
    [
      new CommandFailure({ kind: "invalid", message: "Workspace name is required.", currentVersion: 3 }, null),
      { kind: "invalid", message: "Workspace name is required." },
    ],
    // The argument reader's own terms never reach a window.
    [new CommandFailure(null, "invalid args `terms` for command `update_terms`: invalid type: null, expected i32"), { kind: "rejected", message: ARGUMENT_WORDS }],
    [new CommandFailure(null, "Command frobnicate not found"), { kind: "rejected", message: "Command frobnicate not found" }],
    [new TypeError("Failed to fetch"), { kind: "unreachable", message: UNREACHABLE_MESSAGE }],
    [new Error("boom"), { kind: "rejected", message: "boom" }],
    ["plain", { kind: "rejected", message: "plain" }],
  ])("%#", (thrown, expected) => {
    expect(toProblem(thrown)).toEqual(expected);
  });

  it("keeps the back end's text word for word", () => {
    const e = new CommandFailure({ kind: "database", message: "file error: a file with this name already exists" }, null);
    expect(errorMessage(e)).toBe("file error: a file with this name already exists");
    expect(isConflict(e)).toBe(false);
    expect(isConflict(new CommandFailure({ kind: "conflict", message: "x", currentVersion: 1 }, null))).toBe(true);
  });
});

describe("a write refused for moving figures sent out", () => {
  const refusal: CommandError = { kind: "issued", message: "Item A is valued in an application already sent out; the change needs to be confirmed." };
  // A back end that refuses the first call of each write and takes it once
  // confirmed, or refuses every call.
  const serve = (always: boolean) => {
    const sent: unknown[] = [];
    setTransport(async (_name, args) => {
      sent.push(args);
      const confirmed = (args as { confirmIssued?: boolean }).confirmIssued === true;
      return confirmed && !always ? { ok: 7 } : { error: refusal };
    });
    return sent;
  };

  it("asks once, then sends the same write again confirmed, or writes nothing when declined", async () => {
    const asked: CommandError[] = [];
    const cases: [boolean, boolean, "ok" | "declined" | "issued"][] = [
      [true, false, "ok"],
      [false, false, "declined"],
      // Refused again although confirmed: no second question, the refusal stands.
      [true, true, "issued"],
    ];
    for (const [answer, always, outcome] of cases) {
      asked.length = 0;
      const sent = serve(always);
      setIssuedAsker(async (r) => {
        asked.push(r);
        return answer;
      });
      const got = await invoke<number>("edit_boq_cells", { projectId: 1, version: 3 }).then(
        (v) => ({ ok: v }),
        (e: unknown) => ({ e }),
      );
      expect(asked).toEqual([refusal]);
      expect(sent).toEqual(
        answer
          ? [
              { projectId: 1, version: 3 },
              { projectId: 1, version: 3, confirmIssued: true },
            ]
          : [{ projectId: 1, version: 3 }],
      );
      if (outcome === "ok") {
        expect(got).toEqual({ ok: 7 });
        continue;
      }
      const e = (got as { e: unknown }).e;
      expect(toProblem(e)).toEqual(outcome === "declined" ? { kind: "declined", message: "" } : { kind: "issued", message: refusal.message });
      expect(isDeclined(e)).toBe(outcome === "declined");
    }
    setIssuedAsker(null);
  });

  it("stays a plain refusal where nothing can ask", async () => {
    serve(false);
    await expect(invoke("edit_boq_cells", {})).rejects.toMatchObject({ error: refusal });
  });
});
