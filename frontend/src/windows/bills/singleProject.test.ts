import { describe, expect, it } from "vitest";
import { singleProject } from "./singleProject";

const p = (id: number) => ({ id, code: `P${id}`, name: `Project ${id}` });

describe("the single open project", () => {
  it("is the only one open, else a message says what to do", () => {
    expect(singleProject([p(3)], "to work on its bills")).toEqual({ project: p(3), message: null });
    expect(singleProject([], "to work on its bills")).toEqual({ project: null, message: "Open a project from Projects (EPS) to work on its bills." });
    expect(singleProject([p(1), p(2)], "to work on its bills")).toEqual({ project: null, message: "2 projects are open. Close all but one to work on its bills." });
  });
});
