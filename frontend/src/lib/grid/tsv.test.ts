import { describe, expect, it } from "vitest";
import { parseTsv, toTsv } from "./tsv";

describe("the grid's clipboard", () => {
  it("writes and reads back the spreadsheet's text, quoting what needs it", () => {
    const cells = [
      ["A", "Site clearance", "1,200.00"],
      ["B", 'Rock\tbreaking "heavy"', ""],
      ["C", "Two\r\nlines", '"quoted'],
    ];
    const text = toTsv(cells);
    expect(text.split("\r\n")[0]).toBe("A\tSite clearance\t1,200.00");
    expect(parseTsv(text)).toEqual(cells);
  });

  it.each([
    ["3.5\n4\n\n5\n", [["3.5"], ["4"], ["5"]]],
    [
      "a\tb\r\nc\td",
      [
        ["a", "b"],
        ["c", "d"],
      ],
    ],
    ['"unclosed\tx', [['"unclosed', "x"]]],
  ])("splits %j into cells", (text, cells) => {
    expect(parseTsv(text)).toEqual(cells);
  });
});
