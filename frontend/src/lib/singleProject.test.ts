import { describe, expect, it } from "vitest";
import { singleProject, withActive } from "./singleProject";

const p = (id: number) => ({ id, code: `P${id}`, name: `Project ${id}` });

describe("the active project", () => {
  it("is the first one open, else a message says what to do", () => {
    expect(singleProject([p(3)], "to work on its bills")).toEqual({ project: p(3), message: null });
    expect(singleProject([], "to work on its bills")).toEqual({ project: null, message: "Open a project from Projects (EPS) to work on its bills." });
    expect(singleProject([p(1), p(2)], "to work on its bills")).toEqual({ project: p(1), message: null });
  });

  it("is the one opened last, whether it was open already or not", () => {
    expect(withActive([p(1), p(2)], p(2))).toEqual([p(2), p(1)]);
    expect(withActive([p(1)], p(3))).toEqual([p(3), p(1)]);
  });
});
