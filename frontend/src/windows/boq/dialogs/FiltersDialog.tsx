// The BoQ window's filter: a list of rules on item columns, codes and
// user-defined fields, and the user's own saved filters to load or add to.
// Every save adds a new filter; the chosen saved one can be deleted (after
// asking).
import { useEffect, useState } from "react";
import { deleteFilter, listCodeTypes, listFilters, listUdfs, saveFilter, type SavedFilter } from "../../../generated/bindings";
import { FILTER_MATCH_LABELS, FILTER_MATCH_VALUES } from "../../../lib/labels";
import { ConfirmDialog } from "../../../lib/ui/ConfirmDialog";
import { Dialog } from "../../../lib/ui/Dialog";
import { Field, Labelled } from "../../../lib/ui/Field";
import { Notice } from "../../../lib/ui/Notice";
import { useSubmit } from "../../../lib/useSubmit";
import { isBlank } from "../../../lib/whiteSpace";
import { allColumns } from "../columns";
import type { ColumnDef } from "../../../lib/grid/gridModel";
import { emptyRules, FILTER_OPS, newRule, rulesFromJson, rulesToJson, type FilterRule, type FilterRules } from "./arrangement";
import "./dialogs.css";

export function FiltersDialog(props: {
  projectId: number;
  current: FilterRules;
  onApply: (rules: FilterRules) => void;
  onClose: () => void;
  // The grid's columns; read from the project when not given.
  fields?: ColumnDef[];
}) {
  const [draft, setDraft] = useState<FilterRules>(() => copyRules(props.current));
  const [fields, setFields] = useState<ColumnDef[]>(() => props.fields ?? allColumns([], [], []));
  const [saved, setSaved] = useState<SavedFilter[]>([]);
  const [chosen, setChosen] = useState("");
  const [name, setName] = useState("");
  const [deleting, setDeleting] = useState<SavedFilter | null>(null);
  const saving = useSubmit();
  const chosenFilter = saved.find((s) => String(s.id) === chosen) ?? null;

  useEffect(() => {
    // A list that fails on opening leaves the saved filters empty, unremarked.
    listFilters().then(setSaved, () => undefined);
  }, []);

  useEffect(() => {
    if (props.fields) return;
    Promise.all([listCodeTypes({ projectId: props.projectId }), listUdfs({ projectId: props.projectId })]).then(
      ([types, udfs]) => setFields(allColumns(types, udfs, [])),
      () => undefined,
    );
  }, [props.projectId, props.fields]);

  const setRule = (i: number, patch: Partial<FilterRule>) => setDraft((d) => ({ ...d, rules: d.rules.map((r, j) => (j === i ? { ...r, ...patch } : r)) }));

  const load = (id: string) => {
    setChosen(id);
    const f = saved.find((s) => String(s.id) === id);
    const rules = f ? rulesFromJson(f.rules) : null;
    if (rules) setDraft(rules);
  };

  const save = () =>
    saving.run(async () => {
      await saveFilter({ filter: { id: null, name, rules: rulesToJson(draft) } });
      setSaved(await listFilters());
      setName("");
    });

  // A rule on a field that is no longer offered still shows under its key.
  const fieldChoices = (rule: FilterRule) => (fields.some((f) => f.id === rule.field) ? fields : [...fields, { id: rule.field, label: rule.field } as ColumnDef]);

  return (
    <Dialog
      title="Filters"
      onClose={props.onClose}
      testId="filters-dialog"
      width={680}
      footer={
        <>
          <button type="button" className="btn" onClick={props.onClose}>
            Cancel
          </button>
          <button
            type="button"
            className="btn"
            onClick={() => {
              props.onApply(emptyRules());
              props.onClose();
            }}
          >
            Clear filter
          </button>
          <button
            type="button"
            className="btn btn-primary"
            onClick={() => {
              props.onApply(draft);
              props.onClose();
            }}
          >
            Apply
          </button>
        </>
      }
    >
      <Notice tone="error" testId="dialog-error">
        {saving.error}
      </Notice>
      <div className="bd-inline">
        <Labelled label="Saved filters">
          <select className="input" value={chosen} onChange={(e) => load(e.target.value)} aria-label="Saved filters">
            <option value="">Load a saved filter…</option>
            {saved.map((f) => (
              <option key={f.id ?? f.name} value={String(f.id)}>
                {f.name}
              </option>
            ))}
          </select>
        </Labelled>
        <button type="button" className="btn btn-danger" disabled={chosenFilter === null || chosenFilter.id === null} onClick={() => setDeleting(chosenFilter)}>
          Delete chosen filter
        </button>
      </div>

      <Labelled label="Match">
        <select className="input" value={draft.match === "all" ? "all" : "any"} onChange={(e) => setDraft((d) => ({ ...d, match: e.target.value }))}>
          {FILTER_MATCH_VALUES.map((m) => (
            <option key={m} value={m}>
              {FILTER_MATCH_LABELS[m]}
            </option>
          ))}
        </select>
      </Labelled>

      {draft.rules.map((rule, i) => {
        const col = fields.find((f) => f.id === rule.field);
        const choices = col?.options && col.options.length > 1 && !rule.field.startsWith("resourceId") ? col.options : null;
        const needsValue = rule.op !== "empty" && rule.op !== "notEmpty";
        return (
          <div className="bd-rule" key={i} data-testid="filter-rule">
            <select className="input" aria-label="Field" value={rule.field} onChange={(e) => setRule(i, { field: e.target.value, value: "" })}>
              {fieldChoices(rule).map((f) => (
                <option key={f.id} value={f.id}>
                  {f.label}
                </option>
              ))}
            </select>
            <select className="input" aria-label="Test" value={rule.op} onChange={(e) => setRule(i, { op: e.target.value })}>
              {FILTER_OPS.map((o) => (
                <option key={o.op} value={o.op}>
                  {o.label}
                </option>
              ))}
            </select>
            {choices ? (
              <select className="input" aria-label="Value" value={rule.value} disabled={!needsValue} onChange={(e) => setRule(i, { value: e.target.value })}>
                {choices.map(([v, label]) => (
                  <option key={v} value={v}>
                    {label}
                  </option>
                ))}
              </select>
            ) : (
              <input
                className="input"
                aria-label="Value"
                value={rule.value}
                disabled={!needsValue}
                spellCheck={false}
                onChange={(e) => setRule(i, { value: e.target.value })}
              />
            )}
            <button
              type="button"
              className="btn btn-quiet"
              aria-label="Remove rule"
              onClick={() => setDraft((d) => ({ ...d, rules: d.rules.filter((_, j) => j !== i) }))}
            >
              ×
            </button>
          </div>
        );
      })}
      <button type="button" className="btn" onClick={() => setDraft((d) => ({ ...d, rules: [...d.rules, newRule()] }))}>
        Add rule
      </button>

      <form
        className="bd-inline"
        style={{ marginTop: 14 }}
        onSubmit={(e) => {
          e.preventDefault();
          if (!isBlank(name) && draft.rules.length > 0) void save();
        }}
      >
        <Field label="Name to save as" value={name} onChange={setName} />
        <button className="btn btn-primary" disabled={saving.busy || isBlank(name) || draft.rules.length === 0}>
          Save
        </button>
      </form>
      {deleting && deleting.id !== null && (
        <ConfirmDialog
          title="Delete saved filter"
          text={`Delete the saved filter “${deleting.name}”? The rules shown here stay until you close the dialog.`}
          action="Delete filter"
          run={async () => {
            await deleteFilter({ id: deleting.id! });
            setSaved(await listFilters());
            setChosen("");
          }}
          onDone={() => setDeleting(null)}
          onClose={() => setDeleting(null)}
        />
      )}
    </Dialog>
  );
}

function copyRules(r: FilterRules): FilterRules {
  return { match: r.match, rules: r.rules.map((x) => ({ ...x })) };
}
