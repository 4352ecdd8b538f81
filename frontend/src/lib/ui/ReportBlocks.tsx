// A report document's blocks as the windows show them: headings, paragraphs,
// label and value pairs, and tables with their figures right-aligned, bold
// rows and a bold total. An Arabic document runs right to left; its figures
// keep reading left to right. With `fit`, a table too wide for its pane even
// with its texts wrapped is drawn smaller, as its page would be printed, so
// its last figures are in sight.
import { useLayoutEffect, useRef } from "react";
import type { ReportBlock, ReportDoc, ReportTable } from "../../generated/bindings";
import { isEndAligned, reportCell, reportFieldValue } from "../reportText";
import "@fontsource/noto-sans-arabic/arabic-400.css";
import "@fontsource/noto-sans-arabic/arabic-700.css";
import "./reportBlocks.css";

export function ReportBlocks(props: { blocks: ReportBlock[]; lang?: ReportDoc["lang"]; testId?: string; fit?: boolean }) {
  const rtl = props.lang === "ar";
  return (
    <div className={rtl ? "rb rb-ar" : "rb"} dir={rtl ? "rtl" : "ltr"} lang={props.lang ?? "en"} data-testid={props.testId}>
      {props.blocks.map((b, i) => (
        <Block key={i} block={b} fit={props.fit ?? false} />
      ))}
    </div>
  );
}

function Block(props: { block: ReportBlock; fit: boolean }) {
  const b = props.block;
  switch (b.type) {
    case "heading":
      return <h3 className="rb-heading">{b.text}</h3>;
    case "text":
      return <p className="rb-text">{b.text}</p>;
    case "fields":
      return (
        <dl className="rb-fields">
          {b.pairs.map(([label, value], i) => (
            <div key={i} className="rb-pair">
              <dt>{label}</dt>
              <dd dir="auto">{reportFieldValue(value)}</dd>
            </div>
          ))}
        </dl>
      );
    case "table":
      return <Table table={b} fit={props.fit} />;
  }
}

// A text this long keeps room to be read when it wraps.
const LONG_FROM = 24;

// How much smaller a wide table may be drawn; past that its pane scrolls.
const SMALLEST = 0.8;
// Drawn smaller, a table is given this much more than its narrowest width,
// so its texts are not left a word to a line.
const ROOM_TO_READ = 1.1;

// Draws the table in the wrapper smaller when, at its narrowest, it is wider
// than the wrapper; again when the wrapper's width changes or the fonts arrive.
function useFitWidth(on: boolean, table: ReportTable) {
  const wrap = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const box = wrap.current;
    const grid = box?.querySelector("table");
    if (!on || !box || !grid) return;
    const fit = () => {
      grid.style.zoom = "";
      // A table wider than its box is as narrow as its cells let it be.
      const need = grid.offsetWidth;
      const room = box.clientWidth;
      if (need > room + 0.5) grid.style.zoom = String(Math.max(SMALLEST, room / (need * ROOM_TO_READ)));
    };
    fit();
    let width = box.clientWidth;
    const watch = new ResizeObserver(() => {
      if (box.clientWidth === width) return;
      width = box.clientWidth;
      fit();
    });
    watch.observe(box);
    let live = true;
    void document.fonts.ready.then(() => live && fit());
    return () => {
      live = false;
      watch.disconnect();
    };
  }, [on, table]);
  return wrap;
}

function Table(props: { table: ReportTable; fit: boolean }) {
  const t = props.table;
  const wrap = useFitWidth(props.fit, t);
  if (t.rows.length === 0) return <p className="aw-empty rb-none">None.</p>;
  const strong = new Set(t.strong);
  const cells = (row: string[]) =>
    row.map((text, c) => {
      const kind = t.columns[c]?.kind;
      const end = isEndAligned(kind);
      // A text of several words may wrap at its spaces, so the figures beside
      // it fit the pane; a reference or a date stays whole.
      const wrap = kind === "text" && text.includes(" ") ? (text.length > LONG_FROM ? "wrap rb-long" : "wrap") : undefined;
      return (
        <td key={c} className={end ? "num mono" : wrap} dir={end ? "ltr" : undefined}>
          {reportCell(kind, text)}
        </td>
      );
    });
  return (
    <div className="rb-table-wrap aw-bars" ref={wrap}>
      <table className="grid rb-table">
        <thead>
          <tr>
            {t.columns.map((c, i) => (
              <th key={i} className={isEndAligned(c.kind) ? "num" : undefined}>
                {c.label}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {t.rows.map((row, r) => (
            <tr key={r} className={strong.has(r) ? "rb-strong" : undefined}>
              {cells(row)}
            </tr>
          ))}
        </tbody>
        {t.total && (
          <tfoot>
            <tr className="rb-strong rb-total">{cells(t.total)}</tr>
          </tfoot>
        )}
      </table>
    </div>
  );
}
