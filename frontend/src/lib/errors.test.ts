import { describe, expect, it } from "vitest";
import { CommandFailure } from "../invoke";
import { UNREACHABLE_MESSAGE, errorMessage, isConflict, toProblem } from "./errors";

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
    [
      new CommandFailure(null, "invalid args `path` for command `open_workspace`: missing field `path`"),
      { kind: "rejected", message: "invalid args `path` for command `open_workspace`: missing field `path`" },
    ],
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
