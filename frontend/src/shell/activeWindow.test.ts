import { describe, expect, it } from "vitest";
import { chooseWindow, mountKey, type ActiveWindow } from "./activeWindow";

// The mount keys of a run of choices, from no window open.
function mounts(choices: [string, string?][]): string[] {
  let active: ActiveWindow | null = null;
  return choices.map(([key, intent]) => mountKey((active = chooseWindow(active, key, intent))));
}

describe("choosing a window", () => {
  it.each([
    {
      name: "a menu entry chosen again with its window open there mounts it again",
      choices: [
        ["notices", "templates"],
        ["notices", "templates"],
      ],
      fresh: true,
    },
    { name: "an entry naming a place in the open window", choices: [["notices"], ["notices", "templates"]], fresh: true },
    {
      name: "the other place of the open window",
      choices: [
        ["registers", "risk"],
        ["registers", "claims"],
      ],
      fresh: true,
    },
    { name: "the window plainly, after an entry that named a place", choices: [["notices", "templates"], ["notices"]], fresh: true },
    { name: "the open window plainly, from the navigator", choices: [["bills"], ["bills"]], fresh: false },
    { name: "another window", choices: [["bills"], ["sums"]], fresh: true },
  ] as { name: string; choices: [string, string?][]; fresh: boolean }[])("$name: fresh mount $fresh", ({ choices, fresh }) => {
    const [before, after] = mounts(choices);
    expect(after !== before).toBe(fresh);
  });

  it("mounts afresh on every repeat, not only the first", () => {
    const keys = mounts([
      ["registers", "claims"],
      ["registers", "claims"],
      ["registers", "claims"],
    ]);
    expect(new Set(keys).size).toBe(3);
  });
});
