import { describe, expect, it } from "vitest";
import { onlyProject, singleProject, withActive } from "./singleProject";

const p = (id: number) => ({ id, code: `P${id}`, name: `Project ${id}` });

describe("the active project", () => {
  it("is the first one open, else a message says what to do", () => {
    expect(singleProject([p(3)], "to work on its bills")).toEqual({ project: p(3), message: null });
    expect(singleProject([], "to work on its bills")).toEqual({ project: null, message: "Open a project from Projects (EPS) to work on its bills." });
    expect(singleProject([p(1), p(2)], "to work on its bills")).toEqual({ project: p(1), message: null });
  });

  it("is the only one open for the windows that need exactly one, else the message names the projects to close", () => {
    const cases: [number[], string | null][] = [
      [[4], null],
      [[], "Open a project from Projects (EPS) to see its contractual notices."],
      [[1, 2], "This window works on exactly one open project, and 2 are open. Close P2 (the × on its chip in the tool bar) to see the contractual notices of P1."],
      [
        [3, 1, 2],
        "This window works on exactly one open project, and 3 are open. Close P1 and P2 (the × on each chip in the tool bar) to see the contractual notices of P3.",
      ],
    ];
    for (const [ids, message] of cases) {
      const r = onlyProject(ids.map(p), "contractual notices");
      expect(r.message).toBe(message);
      expect(r.project).toEqual(message === null ? p(ids[0]) : null);
    }
  });

  it("is the one opened last, whether it was open already or not", () => {
    expect(withActive([p(1), p(2)], p(2))).toEqual([p(2), p(1)]);
    expect(withActive([p(1)], p(3))).toEqual([p(3), p(1)]);
  });
});
