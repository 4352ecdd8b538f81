// Baselines of the open project: frozen copies of its BoQ, the contract one
// marked. Anyone who may read them compares one with the BoQ as it is now;
// writers take, mark and delete them; a deletion asks first.
import { useState, type FormEvent } from "react";
import {
  compareBaseline,
  createBaseline,
  deleteBaseline,
  deleteBaselineQuestion,
  listBaselines,
  setContractBaseline,
  type Baseline,
  type BaselineDiff,
  type IssuedChange,
} from "../../generated/bindings";
import { errorMessage } from "../../lib/errors";
import { Field } from "../../lib/ui/Field";
import { Notice } from "../../lib/ui/Notice";
import { formatNumber } from "../../lib/decimalText";
import { shortTimestamp } from "../../lib/format";
import { compareHeading, deleteBaselineText, diffColumns } from "./codesText";
import { useDeleteAsk } from "./AskDelete";
import { isBlank } from "../../lib/whiteSpace";
import { useList } from "../../lib/useList";

const COMPARE_COLUMNS = ["Bill", "BOQ ID", "Description", "Change", "Qty (baseline → now)", "Rate (baseline → now)", "Difference"];

export function BaselinesTab(props: { projectId: number; canWrite: boolean }) {
  const { projectId } = props;
  const baselines = useList(() => listBaselines({ projectId }));
  const [name, setName] = useState("Contract");
  const [compared, setCompared] = useState<{ baseline: Baseline; rows: BaselineDiff[] } | null>(null);
  const [compareError, setCompareError] = useState<string | null>(null);

  const take = async (e: FormEvent) => {
    e.preventDefault();
    if (isBlank(name)) return;
    // Taken, the name is done with; a refusal keeps it as typed.
    if (await baselines.run(() => createBaseline({ projectId, name }))) setName("");
  };
  const compare = async (b: Baseline) => {
    setCompareError(null);
    try {
      setCompared({ baseline: b, rows: await compareBaseline({ projectId, baselineId: b.id }) });
    } catch (e) {
      setCompared(null);
      setCompareError(errorMessage(e));
    }
  };
  const [askDialog, ask] = useDeleteAsk(() => void baselines.reload());
  const [askError, setAskError] = useState<string | null>(null);
  // The contract baseline's deletion is valued first, so its one question
  // shows what moves; the delete then carries the fingerprint of what was
  // shown, and a write landing meanwhile is asked about again.
  const remove = async (b: Baseline) => {
    setAskError(null);
    let moved: IssuedChange | null = null;
    if (b.isContract) {
      try {
        moved = await deleteBaselineQuestion({ projectId, baselineId: b.id });
      } catch (e) {
        setAskError(errorMessage(e));
        return;
      }
    }
    const confirmIssued = moved?.fingerprint || undefined;
    ask({
      title: "Delete baseline",
      text: deleteBaselineText(b, moved),
      action: "Delete baseline",
      run: async () => {
        await deleteBaseline({ projectId, baselineId: b.id, confirmIssued });
        if (compared?.baseline.id === b.id) setCompared(null);
      },
    });
  };

  return (
    <div className="aw-scroll codes-page" data-testid="baselines-tab">
      {askDialog}
      <Notice tone="error" testId="tab-error">
        {baselines.error ?? compareError ?? askError}
      </Notice>
      {props.canWrite && (
        <form className="codes-form codes-form-row" onSubmit={take}>
          <div className="row">
            <div className="grow">
              <Field label="Baseline name" value={name} onChange={setName} />
            </div>
            <button className="btn btn-primary codes-form-btn" disabled={isBlank(name)}>
              Take baseline
            </button>
          </div>
        </form>
      )}
      {baselines.rows && baselines.rows.length === 0 && <p className="muted">No baselines yet.</p>}
      {baselines.rows && baselines.rows.length > 0 && (
        <table className="grid" aria-label="Baselines" data-testid="baseline-list">
          <thead>
            <tr>
              <th>Baseline</th>
              <th className="num">Total</th>
              <th className="num">Items</th>
              <th>Taken</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {baselines.rows.map((b) => (
              <tr key={b.id} data-baseline={b.name} aria-selected={compared?.baseline.id === b.id}>
                <td>
                  {b.name} {b.isContract && <span className="tag">contract</span>}
                </td>
                <td className="num mono">{formatNumber(b.total)}</td>
                <td className="num">{b.items}</td>
                <td className="mono">{shortTimestamp(b.createdAt)}</td>
                <td className="num codes-actions">
                  <button type="button" className="btn btn-quiet" onClick={() => void compare(b)}>
                    Compare
                  </button>
                  {props.canWrite && !b.isContract && (
                    <button type="button" className="btn btn-quiet" onClick={() => void baselines.run(() => setContractBaseline({ projectId, baselineId: b.id }))}>
                      Make contract
                    </button>
                  )}
                  {props.canWrite && (
                    <button type="button" className="btn btn-quiet" onClick={() => void remove(b)}>
                      Delete
                    </button>
                  )}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      {compared && (
        <section className="codes-compare" data-testid="baseline-compare">
          <h3>{compareHeading(compared.baseline.name, compared.rows.length)}</h3>
          <table className="grid" aria-label="Comparison">
            <thead>
              <tr>
                {COMPARE_COLUMNS.map((c) => (
                  <th key={c} className={c === "Difference" ? "num" : undefined}>
                    {c}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {compared.rows.map((d, i) => (
                <tr key={i} data-change={d.change}>
                  {diffColumns(d).map((text, j) => (
                    <td key={j} className={j === 6 ? "num mono" : j === 2 ? "wrap" : undefined}>
                      {text}
                    </td>
                  ))}
                </tr>
              ))}
            </tbody>
          </table>
        </section>
      )}
    </div>
  );
}
