import type { KeyboardEvent } from "react";
import { describe, expect, it } from "vitest";
import { listKeyHandler } from "./listKeys";

const press = (key: string) => {
  let prevented = false;
  const e = { key, preventDefault: () => (prevented = true) } as unknown as KeyboardEvent<HTMLElement>;
  return { e, prevented: () => prevented };
};

describe("listKeyHandler", () => {
  const rows = ["a", "b", "c"];
  it.each([
    ["ArrowDown", 0, "b", true],
    ["ArrowDown", 2, "c", true],
    ["ArrowDown", -1, "a", true],
    ["ArrowUp", 1, "a", true],
    ["ArrowUp", 0, "a", true],
    ["x", 1, null, false],
  ] as const)("%s from row %i selects %s", (key, index, chosen, handled) => {
    let selected: string | null = null;
    const k = press(key);
    listKeyHandler(rows, index, (r) => (selected = r), {})(k.e);
    expect(selected).toBe(chosen);
    expect(k.prevented()).toBe(handled);
  });

  it("acts on the selected row only when the action is offered", () => {
    const done: string[] = [];
    const act = { enter: (r: string) => done.push("edit " + r), remove: (r: string) => done.push("delete " + r) };
    listKeyHandler(rows, 1, () => {}, act)(press("Enter").e);
    listKeyHandler(rows, 2, () => {}, act)(press("Delete").e);
    listKeyHandler(rows, -1, () => {}, act)(press("Enter").e);
    const offered = press("Enter");
    listKeyHandler(rows, 1, () => {}, {})(offered.e);
    expect(done).toEqual(["edit b", "delete c"]);
    expect(offered.prevented()).toBe(false);
  });
});
