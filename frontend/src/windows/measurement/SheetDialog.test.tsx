import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";
import type { Ir, Sheet } from "../../generated/bindings";
import { SheetDialog } from "./SheetDialog";

const sheet: Sheet = { id: 3, no: "MS-01", itemId: 5, location: "", dims: [], qty: "0", status: "draft", date: "2025-03-01", irId: 12 };
const ir = (id: number, no: string) => ({ id, no, date: "2025-02-01" }) as Ir;

function markup(irs: Ir[], readOnly: string | null = null, shown: Sheet = sheet): string {
  const none = () => undefined;
  return renderToStaticMarkup(
    <SheetDialog
      projectId={1}
      sheet={shown}
      items={[]}
      irs={irs}
      change={() => Promise.reject(new Error("unused"))}
      notice={null}
      readOnly={readOnly}
      onSaved={none}
      onClose={none}
    />,
  );
}

describe("SheetDialog's inspection request", () => {
  // A request deleted since is named in words, still chosen, so a save sends the link as stored.
  it.each([
    { irs: [], shows: "An inspection request no longer listed" },
    { irs: [ir(12, "IR-012")], shows: "IR-012 – 2025-02-01" },
  ])("shows $shows for the stored link", ({ irs, shows }) => {
    const html = markup(irs);
    expect(html).toMatch(new RegExp(`<option value="12" selected="">${shows}</option>`));
    expect(html).not.toContain("#12");
  });
});

describe("SheetDialog opened to be read", () => {
  // A sheet read only is titled as a sheet, not an edit, and offers nothing that changes its lines.
  const withLine: Sheet = { ...sheet, dims: [{ desc: "Bay 1", n: "1", l: "2", w: "", h: "", factor: "" }] };
  it.each([
    { readOnly: null, title: "Edit measurement sheet", changes: true },
    { readOnly: "This edition is read-only: the form shows what is saved.", title: "Measurement sheet MS-01", changes: false },
  ])("is titled $title", ({ readOnly, title, changes }) => {
    const html = markup([], readOnly, withLine);
    expect(html).toContain(`>${title}<`);
    expect(html.includes("Add line")).toBe(changes);
    expect(html.includes('aria-label="Remove line 1"')).toBe(changes);
  });
});
