// The sheet editor's lines: a stored sheet that lists no lines but keeps a
// quantity has lines the back end could not read, and saving it as it is
// would store 0.
import type { DimLine, Sheet } from "../../generated/bindings";

export const DIM_FIELDS = ["desc", "n", "l", "w", "h", "factor"] as const;
export type DimField = (typeof DIM_FIELDS)[number];

export const emptyLine = (): DimLine => ({ desc: "", n: "", l: "", w: "", h: "", factor: "" });

export function linesLost(sheet: Pick<Sheet, "dims" | "qty"> | null): boolean {
  return sheet !== null && sheet.dims.length === 0 && Number(sheet.qty) !== 0;
}

export function moveLine(lines: DimLine[], from: number, to: number): DimLine[] {
  if (to < 0 || to >= lines.length || from === to) return lines;
  const out = lines.slice();
  const [line] = out.splice(from, 1);
  out.splice(to, 0, line);
  return out;
}
