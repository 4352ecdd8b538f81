// A report document's blocks as the windows show them: headings, paragraphs,
// label and value pairs, and tables with their figures right-aligned, bold
// rows and a bold total. An Arabic document runs right to left; its figures
// keep reading left to right.
import type { ReportBlock, ReportDoc, ReportTable } from "../../generated/bindings";
import { isEndAligned, reportCell, reportFieldValue } from "../reportText";
import "@fontsource/noto-sans-arabic/arabic-400.css";
import "@fontsource/noto-sans-arabic/arabic-700.css";
import "./reportBlocks.css";

export function ReportBlocks(props: { blocks: ReportBlock[]; lang?: ReportDoc["lang"]; testId?: string }) {
  const rtl = props.lang === "ar";
  return (
    <div className={rtl ? "rb rb-ar" : "rb"} dir={rtl ? "rtl" : "ltr"} lang={props.lang ?? "en"} data-testid={props.testId}>
      {props.blocks.map((b, i) => (
        <Block key={i} block={b} />
      ))}
    </div>
  );
}

function Block(props: { block: ReportBlock }) {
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
      return <Table table={b} />;
  }
}

const WRAP_FROM = 24;

function Table(props: { table: ReportTable }) {
  const t = props.table;
  if (t.rows.length === 0) return <p className="aw-empty rb-none">None.</p>;
  const strong = new Set(t.strong);
  const cells = (row: string[]) =>
    row.map((text, c) => {
      const kind = t.columns[c]?.kind;
      const end = isEndAligned(kind);
      // A long text of several words wraps, so the figures beside it fit the
      // pane; a reference, a date or a short name stays whole.
      const wrap = kind === "text" && text.length > WRAP_FROM && text.includes(" ");
      return (
        <td key={c} className={end ? "num mono" : wrap ? "wrap" : undefined} dir={end ? "ltr" : undefined}>
          {reportCell(kind, text)}
        </td>
      );
    });
  return (
    <div className="rb-table-wrap aw-bars">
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
