import { describe, expect, it } from "vitest";
import { chooseWindow, keptWindows, mountKey, reopenWindow, type ActiveWindow } from "./activeWindow";

// The mount key of the window shown after each of a run of choices, from no
// window open, with every window allowed.
function mounts(choices: [string, string?][]): string[] {
  let active: ActiveWindow | null = null;
  let kept: readonly ActiveWindow[] = [];
  return choices.map(([key, intent]) => {
    active = chooseWindow(active, key, intent);
    kept = keptWindows(kept, active, () => true);
    return mountKey(kept.find((k) => k.key === key)!);
  });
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
    { name: "the window plainly, after an entry that named a place", choices: [["notices", "templates"], ["notices"]], fresh: false },
    { name: "the open window plainly, from the navigator", choices: [["bills"], ["bills"]], fresh: false },
    { name: "a window left for another and chosen again", choices: [["bills"], ["sums"], ["bills"]], fresh: false },
    { name: "a window left and chosen again by an entry naming a place", choices: [["notices"], ["sums"], ["notices", "templates"]], fresh: true },
  ] as { name: string; choices: [string, string?][]; fresh: boolean }[])("$name: fresh mount $fresh", ({ choices, fresh }) => {
    const shown = mounts(choices);
    expect(shown.at(-1) !== shown[0]).toBe(fresh);
  });

  it("mounts afresh on every repeat, not only the first, even with plain choices between", () => {
    const keys = mounts([["registers", "claims"], ["registers", "claims"], ["sums"], ["registers"], ["registers", "claims"]]);
    expect(new Set(keys.filter((k) => k.startsWith("registers"))).size).toBe(3);
  });

  it("keeps every window opened until the session may no longer see it", () => {
    let kept = keptWindows([], chooseWindow(null, "bills"), () => true);
    kept = keptWindows(kept, chooseWindow(kept[0], "sums"), () => true);
    expect(kept.map((k) => k.key)).toEqual(["bills", "sums"]);
    expect(keptWindows(kept, kept[1], () => true)).toBe(kept);
    expect(keptWindows(kept, kept[1], (key) => key !== "bills").map((k) => k.key)).toEqual(["sums"]);
    // Mounted afresh in its place, as after adding the demo projects.
    const again = keptWindows(kept, reopenWindow(kept[1], "bills"), () => true);
    expect(again.map((k) => k.key)).toEqual(["bills", "sums"]);
    expect(again[0]).not.toBe(kept[0]);
  });
});
