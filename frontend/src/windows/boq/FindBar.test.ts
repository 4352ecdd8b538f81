import { describe, expect, it } from "vitest";
import { findCell, type FindCell } from "./FindBar";

const cells: FindCell[] = [
  { row: "i1", col: "ref", text: "A" },
  { row: "i1", col: "description", text: "Excavation in rock" },
  { row: "i2", col: "ref", text: "B" },
  { row: "i2", col: "description", text: "Rock breaking" },
  { row: "i3", col: "description", text: "Backfill" },
];

describe("findCell", () => {
  it.each([
    ["rock", null, false, "i1:description"],
    ["ROCK", { row: "i1", col: "description" }, false, "i2:description"],
    // Round the end back to the start.
    ["rock", { row: "i2", col: "description" }, false, "i1:description"],
    ["rock", { row: "i1", col: "description" }, true, "i2:description"],
    ["fill", { row: "i3", col: "description" }, false, "i3:description"],
    ["nothing", null, false, null],
    ["  ", null, false, null],
  ] as [string, { row: string; col: string } | null, boolean, string | null][])("finds %j from %j (back: %s)", (text, from, back, hit) => {
    const found = findCell(cells, text, from, back);
    expect(found ? `${found.row}:${found.col}` : null).toBe(hit);
  });
});
