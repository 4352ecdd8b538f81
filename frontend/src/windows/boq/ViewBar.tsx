// The second tool row: grouping, sort, the predefined filter, the search box
// and the arrangement dialogs, in one row (the dialogs give way to "More").
import { Toolbar } from "../../lib/ui/Toolbar";
import type { GridArrangement } from "./dialogs/arrangement";
import { groupKeys } from "./columns";
import type { ColumnDef } from "../../lib/grid/gridModel";
import { PREDEFINED_FILTERS } from "./predefined";

export function ViewBar(props: {
  arr: GridArrangement;
  columns: ColumnDef[];
  search: string;
  onSearch(text: string): void;
  onChange(a: GridArrangement): void;
  onOpen(kind: "columns" | "filters" | "layouts"): void;
}) {
  const { arr, columns, search, onSearch, onChange, onOpen } = props;
  const groupChoices = groupKeys(columns);
  // "Bills" is the grouping by bill, so the Bill column is not offered again.
  const firstChoices = groupChoices.filter((c) => c.id !== "bill");
  const sortKey = arr.sort[0]?.key ?? "";
  return (
    <Toolbar
      label="BOQ view"
      className="boq-bar boq-arrange"
      start={
        <>
          <label className="boq-pick">
            <span>Group by</span>
            <select
              className="input"
              value={arr.group1 === "bill" ? "" : (arr.group1 ?? "")}
              onChange={(e) => onChange({ ...arr, group1: e.target.value || null, group2: e.target.value ? arr.group2 : null })}
            >
              <option value="">Bills</option>
              {firstChoices.map((c) => (
                <option key={c.id} value={c.id}>
                  {c.label}
                </option>
              ))}
            </select>
          </label>
          <label className="boq-pick">
            <span>then by</span>
            <select className="input" value={arr.group2 ?? ""} disabled={!arr.group1} onChange={(e) => onChange({ ...arr, group2: e.target.value || null })}>
              <option value="">—</option>
              {groupChoices
                .filter((c) => c.id !== arr.group1)
                .map((c) => (
                  <option key={c.id} value={c.id}>
                    {c.label}
                  </option>
                ))}
            </select>
          </label>
          <label className="boq-pick boq-pick-wide">
            <span>Sort by</span>
            <select
              className="input"
              value={sortKey}
              onChange={(e) => onChange({ ...arr, sort: e.target.value ? [{ key: e.target.value, desc: arr.sort[0]?.desc ?? false }] : [] })}
            >
              <option value="">BoQ order</option>
              {columns
                .filter((c) => c.id !== "bill")
                .map((c) => (
                  <option key={c.id} value={c.id}>
                    {c.label}
                  </option>
                ))}
            </select>
          </label>
          <button
            type="button"
            className="btn btn-quiet"
            disabled={!sortKey}
            aria-label={arr.sort[0]?.desc ? "Descending" : "Ascending"}
            title={arr.sort[0]?.desc ? "Descending" : "Ascending"}
            onClick={() => onChange({ ...arr, sort: arr.sort.length ? [{ ...arr.sort[0], desc: !arr.sort[0].desc }] : [] })}
          >
            {arr.sort[0]?.desc ? "↓" : "↑"}
          </button>
          <label className="boq-pick boq-pick-wide">
            <span>Show</span>
            <select className="input" value={arr.predefined ?? ""} onChange={(e) => onChange({ ...arr, predefined: e.target.value || null })}>
              <option value="">All items</option>
              {[...new Set(PREDEFINED_FILTERS.map((f) => f.group))].map((g) => (
                <optgroup key={g} label={g}>
                  {PREDEFINED_FILTERS.filter((f) => f.group === g).map((f) => (
                    <option key={f.id} value={f.id}>
                      {f.label}
                    </option>
                  ))}
                </optgroup>
              ))}
            </select>
          </label>
          <input
            className="input boq-search"
            aria-label="Search"
            placeholder="Search"
            value={search}
            onChange={(e) => onSearch(e.target.value)}
            spellCheck={false}
          />
        </>
      }
      itemsAtEnd
      items={[
        { label: "Columns", action: () => onOpen("columns") },
        { label: arr.filters.rules.length ? `Filters (${arr.filters.rules.length})` : "Filters", action: () => onOpen("filters") },
        { label: "Layouts", action: () => onOpen("layouts") },
      ]}
    />
  );
}
