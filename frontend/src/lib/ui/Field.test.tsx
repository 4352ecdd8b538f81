import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";
import { DateField, DateInput, DecimalField } from "./Field";

const none = () => undefined;

describe("DecimalField", () => {
  // Trailing zeros, signs and more digits than a JS number holds all stay as typed.
  it.each(["1.50", "0.10", "-0.500", "12345678901234567890.25", "1,5", ""])("shows %j exactly as typed", (text) => {
    const html = renderToStaticMarkup(<DecimalField label="Quantity" value={text} onChange={none} />);
    expect(html).toContain(`value="${text}"`);
    expect(html).toContain('inputMode="decimal"');
  });

  it("takes its value as text only", () => {
    // @ts-expect-error a quantity never travels as a JS number
    renderToStaticMarkup(<DecimalField label="Quantity" value={1.5} onChange={none} />);
  });
});

describe("DateField", () => {
  it("holds and shows the business date as YYYY-MM-DD text, never in the browser's locale", () => {
    const html = renderToStaticMarkup(<DateField label="Start" value="2026-01-10" onChange={none} />);
    expect(html).not.toContain('type="date"');
    expect(html).toContain('placeholder="YYYY-MM-DD"');
    expect(html).toContain('value="2026-01-10"');
  });

  it("is the same box without a label in a tool row", () => {
    const html = renderToStaticMarkup(<DateInput aria-label="Cut-off date" value="" onChange={none} />);
    expect(html).not.toContain('type="date"');
    expect(html).toContain('placeholder="YYYY-MM-DD"');
    expect(html).toContain('aria-label="Cut-off date"');
  });
});
