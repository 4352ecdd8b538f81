// One certificate in full: its lines with the quantity to date or of this
// certificate typed per line while it is open, materials on site, deductions
// and reference, the valuation from work done to amount due, and its moves
// through the life cycle. Quantities and values are saved separately.
import { useEffect, useState } from "react";
import {
  exportScCertExcel,
  getScCert,
  setScCertQuantities,
  setScCertValues,
  transitionScCert,
  type ScQtyEdit,
  type SubcontractRow,
  type ScCertAction,
} from "../../generated/bindings";
import { changeValue, type ChangeOutcome } from "../../lib/projectVersion";
import { labelOf, SC_CERT_STATUS_LABELS } from "../../lib/labels";
import { useAsync } from "../../lib/useAsync";
import { useSubmit } from "../../lib/useSubmit";
import { DateField, DecimalField, Field } from "../../lib/ui/Field";
import { FormDialog } from "../../lib/ui/FormDialog";
import { Notice } from "../../lib/ui/Notice";
import { useShell } from "../../lib/shellApi";
import { ConfirmDialog } from "../../lib/ui/ConfirmDialog";
import { localToday } from "../../lib/dates";
import { figure, quantityText } from "./subcontractsText";
import { money, rateText } from "../../lib/decimalText";
import { exportWorkbook } from "../../lib/fileSteps";
import { Toolbar } from "../../lib/ui/Toolbar";

type Change = <R>(run: (version: number) => Promise<R>) => Promise<ChangeOutcome<R>>;
// What the user typed on a line: one of the two, the other left to the server.
type Typed = { field: "qtyCum" | "thisQty"; text: string };

interface Values {
  mos: string;
  ded: string;
  dedNote: string;
  reference: string;
}

export function CertificateView(props: {
  id: number;
  subcontract: SubcontractRow;
  revision: unknown;
  canWrite: boolean;
  change: Change;
  notice: string | null;
  onDeleted: () => void;
}) {
  const shell = useShell();
  const view = useAsync(() => getScCert({ id: props.id }), props.revision);
  const [typed, setTyped] = useState<Record<number, Typed>>({});
  const [values, setValues] = useState<Values | null>(null);
  const [open, setOpen] = useState<"certify" | "delete" | null>(null);
  const acting = useSubmit();
  const d = view.value;

  useEffect(() => {
    if (!d) return;
    setTyped({});
    setValues({ mos: d.mos, ded: d.ded, dedNote: d.dedNote, reference: d.summary.reference });
  }, [d]);

  const editable = props.canWrite && d !== null && d.editable;
  const status = d?.summary.status;

  const saveQuantities = () =>
    void acting.run(async () => {
      const edits: ScQtyEdit[] = Object.entries(typed).map(([lineId, t]) => ({
        lineId: Number(lineId),
        qtyCum: t.field === "qtyCum" ? t.text : null,
        thisQty: t.field === "thisQty" ? t.text : null,
      }));
      changeValue(await props.change((version) => setScCertQuantities({ id: props.id, version, edits })));
    });
  const saveValues = () =>
    values &&
    void acting.run(async () => {
      changeValue(await props.change((version) => setScCertValues({ id: props.id, version, ...values })));
    });
  const move = (action: ScCertAction, on: string | null) => props.change((version) => transitionScCert({ id: props.id, version, action, on }));
  const exportCertificate = async () => {
    if (!d) return;
    await exportWorkbook(shell, acting, `${props.subcontract.ref} certificate ${d.summary.no}.xlsx`, (path) => exportScCertExcel({ id: props.id, path }));
  };

  if (!d) {
    return (
      <Notice tone="error" testId="cert-error">
        {view.error}
      </Notice>
    );
  }
  const shown = (lineId: number, field: Typed["field"], server: string) => {
    const t = typed[lineId];
    if (!t) return server;
    return t.field === field ? t.text : "";
  };
  const valuation: [string, string, boolean][] = [
    ["A  Work done", d.a, false],
    ["B  Materials on site", d.b, false],
    ["C  Gross (A + B)", d.c, true],
    ["Retention", d.ret, false],
    ["Advance paid to the cut-off", d.adv, false],
    ["Advance recovery", d.rec, false],
    ["Deductions to date", d.dedCum, false],
    ["Net to date", d.summary.netCum, true],
    ["Previous net to date", d.prevNet, false],
    ["Net this certificate", d.summary.net, false],
    ["VAT", d.summary.vat, false],
    ["Amount due", d.summary.due, true],
  ];

  return (
    <section className="sc-cert" data-testid="certificate-view" aria-label={`Certificate ${d.summary.no}`}>
      <Toolbar
        label="Certificate"
        start={
          <strong>
            Certificate {d.summary.no} · {d.summary.cutoff} · <span data-testid="cert-status">{labelOf(SC_CERT_STATUS_LABELS, d.summary.status)}</span>
          </strong>
        }
        items={[
          ...(props.canWrite
            ? [
                { label: "Submit", disabled: status !== "draft", action: () => void acting.run(async () => changeValue(await move("submit", null))) },
                { label: "Certify", disabled: status !== "draft" && status !== "submitted", action: () => setOpen("certify") },
                {
                  label: "Reopen",
                  disabled: status !== "certified" && status !== "paid",
                  action: () => void acting.run(async () => changeValue(await move("reopen", null))),
                },
                { label: "Delete", disabled: status !== "draft", action: () => setOpen("delete") },
              ]
            : []),
          { label: "Export to Excel…", action: () => void exportCertificate() },
        ]}
      />
      <Notice tone="error" testId="cert-error">
        {acting.error ?? view.error}
      </Notice>
      <div className="aw-scroll">
        <table className="grid" aria-label="Certificate lines" data-testid="cert-lines">
          <thead>
            <tr>
              <th>Item</th>
              <th>Description</th>
              <th>Unit</th>
              <th className="num">Subcontract qty</th>
              <th className="num">Rate</th>
              <th className="num">Previous</th>
              <th className="num">This certificate</th>
              <th className="num">To date</th>
              <th className="num">Amount to date</th>
            </tr>
          </thead>
          <tbody>
            {/* A line whose item was deleted from the BoQ keeps its quantities as they are. */}
            {d.lines.map((l) => (
              <tr key={l.lineId} data-line={l.lineId} className={l.over ? "sc-over" : undefined}>
                <td className="mono">{l.reference}</td>
                <td>{l.description}</td>
                <td>{l.unit}</td>
                <td className="num mono">{figure(l.lineQty)}</td>
                <td className="num mono">{rateText(l.rate)}</td>
                <td className="num mono">{figure(l.prevQty)}</td>
                <td className="num mono">
                  {editable && !l.deleted ? (
                    <input
                      className="input input-mono num"
                      aria-label={`This certificate ${l.reference || l.description}`}
                      inputMode="decimal"
                      value={shown(l.lineId, "thisQty", quantityText(l.thisQty))}
                      placeholder="0"
                      onFocus={(e) => e.currentTarget.select()}
                      onChange={(e) => setTyped((t) => ({ ...t, [l.lineId]: { field: "thisQty", text: e.target.value } }))}
                    />
                  ) : (
                    figure(l.thisQty)
                  )}
                </td>
                <td className="num mono">
                  {editable && !l.deleted ? (
                    <input
                      className="input input-mono num"
                      aria-label={`To date ${l.reference || l.description}`}
                      inputMode="decimal"
                      value={shown(l.lineId, "qtyCum", quantityText(l.qtyCum))}
                      placeholder="0"
                      onFocus={(e) => e.currentTarget.select()}
                      onChange={(e) => setTyped((t) => ({ ...t, [l.lineId]: { field: "qtyCum", text: e.target.value } }))}
                    />
                  ) : (
                    figure(l.qtyCum)
                  )}
                  {l.over && (
                    <span className="sc-over-mark" title="Above the subcontract quantity" data-testid="over-mark">
                      {" "}
                      ▲
                    </span>
                  )}
                </td>
                <td className="num mono" data-col="amount">
                  {money(l.amountCum)}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
      {editable && (
        <div className="aw-bar">
          <button type="button" className="btn" disabled={Object.keys(typed).length === 0 || acting.busy} onClick={saveQuantities}>
            Save quantities
          </button>
        </div>
      )}
      <div className="sc-cert-foot">
        {values && (
          <form
            className="form-grid sc-cert-values"
            aria-label="Certificate values"
            onSubmit={(e) => {
              e.preventDefault();
              saveValues();
            }}
          >
            <DecimalField label="Materials on site" value={values.mos} disabled={!editable} onChange={(mos) => setValues({ ...values, mos })} />
            <DecimalField label="Deductions" value={values.ded} disabled={!editable} onChange={(ded) => setValues({ ...values, ded })} />
            <Field label="Deduction note" value={values.dedNote} disabled={!editable} onChange={(dedNote) => setValues({ ...values, dedNote })} />
            <Field label="Reference" value={values.reference} disabled={!editable} onChange={(reference) => setValues({ ...values, reference })} />
            {editable && (
              <div>
                <button type="submit" className="btn" disabled={acting.busy}>
                  Save values
                </button>
              </div>
            )}
          </form>
        )}
        <dl className="sc-valuation" data-testid="cert-valuation">
          {valuation.map(([label, value, bold]) => (
            <div key={label} className={bold ? "sc-bold" : undefined}>
              <dt>{label}</dt>
              <dd className="num mono" data-figure={label}>
                {money(value)}
              </dd>
            </div>
          ))}
        </dl>
      </div>
      {open === "certify" && <CertifyDialog notice={props.notice} run={(on) => move("certify", on)} onClose={() => setOpen(null)} />}
      {open === "delete" && (
        <ConfirmDialog
          title="Delete certificate"
          text={`Delete certificate ${d.summary.no}?`}
          action="Delete certificate"
          run={async () => changeValue(await move("delete", null))}
          onDone={() => {
            setOpen(null);
            props.onDeleted();
          }}
          onClose={() => setOpen(null)}
        />
      )}
    </section>
  );
}

function CertifyDialog(props: { notice: string | null; run: (on: string) => Promise<ChangeOutcome<null>>; onClose: () => void }) {
  const [on, setOn] = useState(localToday());
  const s = useSubmit({ leaves: true });
  return (
    <FormDialog
      title="Certify"
      testId="certify-dialog"
      action="Certify"
      busy={s.busy}
      notice={props.notice}
      error={s.error}
      onSubmit={() =>
        void s.run(async () => {
          changeValue(await props.run(on));
          props.onClose();
        })
      }
      onClose={props.onClose}
    >
      <DateField label="Certified on" value={on} onChange={setOn} autoFocus />
    </FormDialog>
  );
}
