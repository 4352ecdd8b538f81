// The table both cost-control views show: a label column, columns of figures,
// a line a row and the total in bold at the foot.
export interface FigureColumn<R> {
  heading: string;
  field: string;
  text: (row: R) => string;
}

export function FigureTable<R extends { label: string }>(props: {
  testId: string;
  label: string;
  labelHeading: string;
  columns: FigureColumn<R>[];
  rows: R[];
  total: R;
  className?: string;
}) {
  const line = (row: R, key: string, total: boolean) => (
    <tr key={key} className={total ? "ctl-total" : undefined} data-row={row.label}>
      <td className="ctl-label">{row.label}</td>
      {props.columns.map((c) => (
        <td key={c.field} className="num mono" data-field={c.field}>
          {c.text(row)}
        </td>
      ))}
    </tr>
  );
  return (
    <table className={props.className ? `grid ${props.className}` : "grid"} tabIndex={0} aria-label={props.label} data-testid={props.testId}>
      <thead>
        <tr>
          <th>{props.labelHeading}</th>
          {props.columns.map((c) => (
            <th key={c.field} className="num">
              {c.heading}
            </th>
          ))}
        </tr>
      </thead>
      <tbody>{props.rows.map((r, i) => line(r, `${i}:${r.label}`, false))}</tbody>
      <tfoot>{line(props.total, "total", true)}</tfoot>
    </table>
  );
}
