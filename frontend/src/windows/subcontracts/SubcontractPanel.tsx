// The selected subcontract in full: its terms, its lines beside the BoQ
// rates, its certificates and its payments. Lines are added,
// edited, deleted and assigned from BoQ items here; every change goes
// through the project's version lock and the detail is read again after it.
import { useState } from "react";
import { deleteScLine, getSubcontract, listItemChoices, type ItemChoice, type ScLine, type SubcontractDetail } from "../../generated/bindings";
import { linkedRefOf } from "../../lib/itemChoices";
import { type ChangeOutcome } from "../../lib/projectVersion";
import { latestOf } from "../../lib/useTypedForm";
import { labelOf, SUBCONTRACT_STATUS_LABELS } from "../../lib/labels";
import { useAsync } from "../../lib/useAsync";
import { Notice } from "../../lib/ui/Notice";
import { ConfirmChange } from "../../lib/ui/ConfirmDialog";
import { AssignDialog } from "./AssignDialog";
import { CertificatesTab } from "./CertificatesTab";
import { LineDialog } from "./LineDialog";
import { PaymentsTab } from "./PaymentsTab";
import { figure, overAgreedValue, sumMoney } from "./subcontractsText";
import { money, rateText } from "../../lib/decimalText";
import { Toolbar } from "../../lib/ui/Toolbar";

type Tab = "terms" | "lines" | "certificates" | "payments";
const TABS: { key: Tab; title: string }[] = [
  { key: "lines", title: "Lines" },
  { key: "terms", title: "Terms" },
  { key: "certificates", title: "Certificates" },
  { key: "payments", title: "Payments" },
];

type Open = { kind: "line"; line: ScLine | null } | { kind: "assign" } | { kind: "delete"; line: ScLine } | null;

export function SubcontractPanel(props: {
  projectId: number;
  id: number;
  // Changes with every load of the list, after which the detail is read again.
  revision: unknown;
  canWrite: boolean;
  change: <R>(run: (version: number) => Promise<R>) => Promise<ChangeOutcome<R>>;
  notice: string | null;
}) {
  // The lines' items by the window's own right, read with the detail so a
  // line whose item was deleted since is marked from the first answer.
  const detail = useAsync(
    () =>
      Promise.all([getSubcontract({ id: props.id }), listItemChoices({ projectId: props.projectId, window: "subcontractors" })]).then(([d, items]) => ({
        d,
        items,
      })),
    props.revision,
  );
  const [tab, setTab] = useState<Tab>("lines");
  const [selectedLine, setSelectedLine] = useState<number | null>(null);
  const [open, setOpen] = useState<Open>(null);
  const d = detail.value?.d;
  const items = detail.value?.items ?? null;
  const line = d?.lines.find((l) => l.id === selectedLine) ?? null;

  return (
    <section className="sc-panel" data-testid="subcontract-panel" aria-label="Subcontract">
      <div className="tabs" role="tablist" aria-label="Subcontract parts">
        {TABS.map((t) => (
          <button key={t.key} type="button" role="tab" className="tab" aria-selected={tab === t.key} onClick={() => setTab(t.key)}>
            {t.title}
          </button>
        ))}
        {d && (
          <span className="muted sc-panel-title">
            <span className="mono">{d.row.ref}</span> · {d.row.subcontractor}
          </span>
        )}
      </div>
      <Notice tone="error" testId="panel-error">
        {detail.error}
      </Notice>
      {d && (
        <Notice tone="warn" testId="over-agreed">
          {overAgreedValue(d.terms.value, d.row.linesValue)}
        </Notice>
      )}
      {d && tab === "terms" && <TermsView d={d} />}
      {d && tab === "lines" && (
        <>
          {props.canWrite && (
            <Toolbar
              label="Line actions"
              items={[
                { label: "Add line", action: () => setOpen({ kind: "line", line: null }) },
                { label: "Edit line", disabled: !line, action: () => line && setOpen({ kind: "line", line }) },
                { label: "Delete line", disabled: !line, action: () => line && setOpen({ kind: "delete", line }) },
                { label: "Assign BOQ items", action: () => setOpen({ kind: "assign" }) },
              ]}
            />
          )}
          <LinesGrid
            lines={d.lines}
            items={items}
            selected={selectedLine}
            onSelect={setSelectedLine}
            onOpen={(l) => props.canWrite && setOpen({ kind: "line", line: l })}
          />
        </>
      )}
      {d && tab === "certificates" && <CertificatesTab d={d} revision={props.revision} canWrite={props.canWrite} change={props.change} notice={props.notice} />}
      {d && tab === "payments" && <PaymentsTab d={d} canWrite={props.canWrite} change={props.change} notice={props.notice} />}

      {open?.kind === "line" && (
        <LineDialog
          subcontractId={props.id}
          items={items}
          line={latestOf(d?.lines, open.line)}
          change={props.change}
          notice={props.notice}
          onSaved={(id) => {
            setOpen(null);
            setSelectedLine(id);
          }}
          onClose={() => setOpen(null)}
        />
      )}
      {open?.kind === "assign" && (
        <AssignDialog
          projectId={props.projectId}
          subcontractId={props.id}
          change={props.change}
          notice={props.notice}
          onSaved={() => setOpen(null)}
          onClose={() => setOpen(null)}
        />
      )}
      {open?.kind === "delete" && (
        <ConfirmChange
          title="Delete line"
          text={`Delete the line ${open.line.description}?`}
          action="Delete line"
          change={props.change}
          run={(version) => deleteScLine({ id: open.line.id, version })}
          onDone={() => {
            setOpen(null);
            setSelectedLine(null);
          }}
          onClose={() => setOpen(null)}
        />
      )}
    </section>
  );
}

function TermsView(props: { d: SubcontractDetail }) {
  const t = props.d.terms;
  const pct = (v: string) => `${v} %`;
  const items: [string, string][] = [
    ["Reference", t.ref],
    ["Package", t.package || "—"],
    ["Subcontractor", props.d.row.subcontractor],
    ["Agreed value", t.value === null ? "Sum of the lines" : money(t.value)],
    ["Retention", pct(t.retentionPct)],
    ["Retention limit", pct(t.retentionLimitPct)],
    ["Advance", pct(t.advancePct)],
    ["Recovery", pct(t.recoveryPct)],
    ["VAT", pct(t.vatPct)],
    ["Materials on site", pct(t.mosPct)],
    ["Payment days", String(t.payDays)],
    ["Status", labelOf(SUBCONTRACT_STATUS_LABELS, t.status)],
  ];
  return (
    <dl className="sc-terms" data-testid="terms-view">
      {items.map(([k, v]) => (
        <div key={k}>
          <dt className="muted">{k}</dt>
          <dd>{v}</dd>
        </div>
      ))}
    </dl>
  );
}

function LinesGrid(props: { lines: ScLine[]; items: ItemChoice[] | null; selected: number | null; onSelect: (id: number) => void; onOpen: (l: ScLine) => void }) {
  if (props.lines.length === 0) return <p className="aw-empty">No lines yet.</p>;
  return (
    <div className="aw-scroll">
      <table className="grid" aria-label="Lines" data-testid="line-list">
        <thead>
          <tr>
            <th>BOQ ref</th>
            <th>Code</th>
            <th>Description</th>
            <th>Unit</th>
            <th className="num">Qty</th>
            <th className="num">Rate</th>
            <th className="num">BOQ rate</th>
            <th className="num">Amount</th>
            <th className="num">Split</th>
          </tr>
        </thead>
        <tbody>
          {props.lines.map((l) => (
            <tr key={l.id} aria-selected={l.id === props.selected} data-line={l.id} onClick={() => props.onSelect(l.id)} onDoubleClick={() => props.onOpen(l)}>
              <td className="mono">{linkedRefOf(props.items, l.boqItemId, l.itemRef)}</td>
              <td className="mono">{l.subItemCode}</td>
              <td>{l.description}</td>
              <td>{l.unit}</td>
              <td className="num mono">{figure(l.qty)}</td>
              <td className="num mono">{rateText(l.rate)}</td>
              <td className={`num mono${l.boqRate !== null && l.boqRate !== l.rate ? " sc-differs" : ""}`}>{rateText(l.boqRate)}</td>
              <td className="num mono" data-col="amount">
                {money(l.amount)}
              </td>
              <td className="num mono">{l.splitPct !== null ? `${l.splitPct} %` : figure(l.splitQty)}</td>
            </tr>
          ))}
        </tbody>
        <tfoot>
          <tr className="sc-total">
            <td colSpan={7}>Total</td>
            <td className="num mono">{money(sumMoney(props.lines.map((l) => l.amount)))}</td>
            <td />
          </tr>
        </tfoot>
      </table>
    </div>
  );
}
