// The word a month-by-month view gives when its months stop at 600 and
// planned value lies beyond them: figures that leave money out say so.
import { money } from "./decimalText";

export function monthsCutText(view: { cutFrom: string | null; cutAmount: string | null }): string | null {
  if (view.cutFrom === null) return null;
  return `Planned value from ${view.cutFrom} on lies past the 600 months shown: ${money(view.cutAmount)} is left out of these figures.`;
}
