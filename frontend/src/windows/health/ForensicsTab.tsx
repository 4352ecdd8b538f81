// The forensics tab: two payment applications of the open project compared
// item by item, applied or certified; the items that differ, the largest
// change of value first, with each side's total and the change. Read only.
import { useEffect, useState } from "react";
import { forensicCompare, listPeriods, type ForensicView } from "../../generated/bindings";
import { money, rateText } from "../../lib/decimalText";
import { errorMessage } from "../../lib/errors";
import { COMPARE_BASES, COMPARE_BASIS_LABELS, type CompareBasis } from "../../lib/labels";
import type { OpenProject } from "../../lib/shellApi";
import { useAsync } from "../../lib/useAsync";
import { SelectField } from "../../lib/ui/Field";
import { WindowNotices } from "../../lib/ui/Notices";
import { Toolbar } from "../../lib/ui/Toolbar";
import { applicationChoices, direction, signedMoney, signedQuantity } from "./forensicsModel";

export function ForensicsTab(props: { project: OpenProject }) {
  const projectId = props.project.id;
  const periods = useAsync(() => listPeriods({ projectId }).then((v) => v.periods), projectId);
  const choices = applicationChoices(periods.value ?? []);
  const [a, setA] = useState("");
  const [b, setB] = useState("");
  const [basis, setBasis] = useState<CompareBasis>("applied");
  const [view, setView] = useState<ForensicView | null>(null);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    setView(null);
    setError(null);
    if (a === "" || b === "") return;
    let live = true;
    forensicCompare({ periodA: Number(a), periodB: Number(b), certified: basis === "certified" }).then(
      (v) => live && setView(v),
      (e) => live && setError(errorMessage(e)),
    );
    return () => {
      live = false;
    };
  }, [a, b, basis]);

  return (
    <>
      <Toolbar
        label="Forensic comparison"
        start={
          <>
            <SelectField<string> label="Application A" value={a} values={choices.values} labels={choices.labels} onChange={setA} />
            <SelectField<string> label="Application B" value={b} values={choices.values} labels={choices.labels} onChange={setB} />
            <SelectField<CompareBasis> label="Basis" value={basis} values={COMPARE_BASES} labels={COMPARE_BASIS_LABELS} onChange={setBasis} />
          </>
        }
        items={[]}
      />
      <WindowNotices notice={null} error={error ?? periods.error} dialogOpen={false} />
      <div className="aw-scroll">
        {periods.value && periods.value.length === 0 && <p className="aw-empty">The project has no payment applications yet.</p>}
        {view && <Comparison view={view} />}
      </div>
    </>
  );
}

function Signed(props: { change: string; text: string }) {
  const way = direction(props.change);
  return <td className={`num mono${way === "none" ? "" : ` fx-${way}`}`}>{props.text}</td>;
}

function Comparison(props: { view: ForensicView }) {
  const v = props.view;
  return (
    <>
      {v.rows.length === 0 ? (
        <p className="aw-empty">No item differs between the two applications.</p>
      ) : (
        <table className="grid" tabIndex={0} aria-label="Items that differ" data-testid="forensic-rows">
          <thead>
            <tr>
              <th>Ref</th>
              <th>Description</th>
              <th className="num">Qty A</th>
              <th className="num">Qty B</th>
              <th className="num">Qty change</th>
              <th className="num">Rate A</th>
              <th className="num">Rate B</th>
              <th className="num">Value A</th>
              <th className="num">Value B</th>
              <th className="num">Change</th>
            </tr>
          </thead>
          <tbody>
            {v.rows.map((r) => (
              <tr key={r.itemId} data-ref={r.ref}>
                <td className="mono">{r.ref}</td>
                <td className="fx-description">{r.description}</td>
                <td className="num mono">{r.qtyA}</td>
                <td className="num mono">{r.qtyB}</td>
                <Signed change={r.qtyChange} text={signedQuantity(r.qtyChange)} />
                <td className="num mono">{rateText(r.rateA)}</td>
                <td className="num mono">{rateText(r.rateB)}</td>
                <td className="num mono">{money(r.valueA)}</td>
                <td className="num mono">{money(r.valueB)}</td>
                <Signed change={r.valueChange} text={signedMoney(r.valueChange)} />
              </tr>
            ))}
          </tbody>
        </table>
      )}
      <dl className="hc-metrics fx-totals" data-testid="forensic-totals">
        <dt>{v.labelA}</dt>
        <dd className="num mono">{money(v.totalA)}</dd>
        <dt>{v.labelB}</dt>
        <dd className="num mono">{money(v.totalB)}</dd>
        <dt>Change</dt>
        <dd className={`num mono fx-${direction(v.totalChange)}`} data-testid="forensic-change">
          {signedMoney(v.totalChange)}
        </dd>
      </dl>
    </>
  );
}
