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
  const refusal = (fingerprint: string): CommandError => ({
    kind: "issued",
    message: "Item A is valued in an application already sent out; the change needs to be confirmed.",
    issued: { items: [], applications: [], currency: null, newCurrency: null, fingerprint },
  });
  // A back end that takes a write confirmed for the change it finds, which
  // is the n-th of `changes` on the n-th call (another write may land
  // between the question and the answer), and refuses it otherwise.
  const serve = (changes: string[]) => {
    const sent: unknown[] = [];
    setTransport(async (_name, args) => {
      const now = changes[Math.min(sent.length, changes.length - 1)];
      sent.push(args);
      return (args as { confirmIssued?: string }).confirmIssued === now ? { ok: 7 } : { error: refusal(now) };
    });
    return sent;
  };
  const plain = { projectId: 1, version: 3 };
  const confirmed = (fingerprint: string) => ({ ...plain, confirmIssued: fingerprint });

  it("asks, then sends the write again confirmed for the change shown; asks again when the change moved", async () => {
    const cases: { name: string; answers: boolean[]; changes: string[]; sent: unknown[]; outcome: "ok" | "declined" }[] = [
      { name: "confirmed", answers: [true], changes: ["f1"], sent: [plain, confirmed("f1")], outcome: "ok" },
      { name: "declined", answers: [false], changes: ["f1"], sent: [plain], outcome: "declined" },
      {
        name: "a write between: asked again with the new figures",
        answers: [true, true],
        changes: ["f1", "f2"],
        sent: [plain, confirmed("f1"), confirmed("f2")],
        outcome: "ok",
      },
      {
        name: "a write between, declined the second time",
        answers: [true, false],
        changes: ["f1", "f2"],
        sent: [plain, confirmed("f1")],
        outcome: "declined",
      },
    ];
    for (const c of cases) {
      const asked: string[] = [];
      const sent = serve(c.changes);
      setIssuedAsker(async (r) => {
        asked.push(r.issued?.fingerprint ?? "");
        return c.answers[asked.length - 1];
      });
      const got = await invoke<number>("edit_boq_cells", plain).then(
        (v) => ({ ok: v }),
        (e: unknown) => ({ e }),
      );
      expect(asked, c.name).toEqual(c.changes.slice(0, c.answers.length));
      expect(sent, c.name).toEqual(c.sent);
      if (c.outcome === "ok") {
        expect(got, c.name).toEqual({ ok: 7 });
        continue;
      }
      const e = (got as { e: unknown }).e;
      expect(toProblem(e), c.name).toEqual({ kind: "declined", message: "" });
      expect(isDeclined(e), c.name).toBe(true);
    }
    setIssuedAsker(null);
  });

  it("stays a plain refusal where nothing can ask", async () => {
    serve(["f1"]);
    await expect(invoke("edit_boq_cells", {})).rejects.toMatchObject({ error: refusal("f1") });
  });
});
