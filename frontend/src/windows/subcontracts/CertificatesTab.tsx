// The certificates of the selected subcontract: their rows, opening the next
// one at a cut-off, and the selected certificate in full below.
import { useState, type KeyboardEvent } from "react";
import { startScCert, type ScCertRow, type SubcontractDetail } from "../../generated/bindings";
import { listKeyHandler } from "../../lib/listKeys";
import { changeValue, type ChangeOutcome } from "../../lib/projectVersion";
import { labelOf, SC_CERT_STATUS_LABELS } from "../../lib/labels";
import { useSubmit } from "../../lib/useSubmit";
import { DateField } from "../../lib/ui/Field";
import { FormDialog } from "../../lib/ui/FormDialog";
import { localToday } from "../../lib/dates";
import { CertificateView } from "./CertificateView";
import { money } from "../../lib/decimalText";
import { Toolbar } from "../../lib/ui/Toolbar";

type Change = <R>(run: (version: number) => Promise<R>) => Promise<ChangeOutcome<R>>;

export function CertificatesTab(props: { d: SubcontractDetail; revision: unknown; canWrite: boolean; change: Change; notice: string | null }) {
  const certs = props.d.certificates;
  const [selectedId, setSelectedId] = useState<number | null>(certs.length > 0 ? certs[certs.length - 1].id : null);
  const [starting, setStarting] = useState(false);
  const index = certs.findIndex((c) => c.id === selectedId);
  const selected = index >= 0 ? certs[index] : null;

  const onKeyDown = listKeyHandler(certs, index, (c) => setSelectedId(c.id));

  return (
    <div className="sc-certs">
      {props.canWrite && <Toolbar label="Certificate actions" items={[{ label: "New certificate", action: () => setStarting(true) }]} />}
      {certs.length === 0 ? (
        <p className="aw-empty">No certificates yet.</p>
      ) : (
        <CertificateRows certs={certs} selected={selectedId} onSelect={setSelectedId} onKeyDown={onKeyDown} />
      )}
      {selected && (
        <CertificateView
          key={selected.id}
          id={selected.id}
          subcontract={props.d.row}
          revision={props.revision}
          canWrite={props.canWrite}
          change={props.change}
          notice={props.notice}
          onDeleted={() => setSelectedId(null)}
        />
      )}
      {starting && (
        <StartDialog
          subcontractId={props.d.row.id}
          change={props.change}
          notice={props.notice}
          onStarted={(id) => (setStarting(false), setSelectedId(id))}
          onClose={() => setStarting(false)}
        />
      )}
    </div>
  );
}

function CertificateRows(props: {
  certs: ScCertRow[];
  selected: number | null;
  onSelect: (id: number) => void;
  onKeyDown: (e: KeyboardEvent<HTMLTableElement>) => void;
}) {
  return (
    <div className="aw-scroll sc-cert-rows">
      <table className="grid" aria-label="Certificates" data-testid="certificate-list" tabIndex={0} onKeyDown={props.onKeyDown}>
        <thead>
          <tr>
            <th className="num">No.</th>
            <th>Cut-off</th>
            <th>Status</th>
            <th>Reference</th>
            <th>Certified</th>
            <th className="num">Gross</th>
            <th className="num">Retention</th>
            <th className="num">Recovery</th>
            <th className="num">Net to date</th>
            <th className="num">Net</th>
            <th className="num">VAT</th>
            <th className="num">Due</th>
            <th className="num">Paid</th>
          </tr>
        </thead>
        <tbody>
          {props.certs.map((c) => (
            <tr key={c.id} data-cert={c.no} aria-selected={c.id === props.selected} onClick={() => props.onSelect(c.id)}>
              <td className="num">{c.no}</td>
              <td className="mono">{c.cutoff}</td>
              <td data-col="status">{labelOf(SC_CERT_STATUS_LABELS, c.status)}</td>
              <td>{c.reference}</td>
              <td className="mono">{c.certifiedDate ?? "—"}</td>
              {[c.gross, c.retention, c.recovery, c.netCum, c.net, c.vat, c.due, c.paid].map((v, i) => (
                <td key={i} className="num mono">
                  {money(v)}
                </td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

function StartDialog(props: { subcontractId: number; change: Change; notice: string | null; onStarted: (id: number) => void; onClose: () => void }) {
  const [cutoff, setCutoff] = useState(localToday());
  const s = useSubmit({ leaves: true });
  const submit = () =>
    void s.run(async () => props.onStarted(changeValue(await props.change((version) => startScCert({ subcontractId: props.subcontractId, version, cutoff })))));
  return (
    <FormDialog
      title="New certificate"
      testId="start-cert-dialog"
      action="Start certificate"
      busy={s.busy}
      notice={props.notice}
      error={s.error}
      onSubmit={submit}
      onClose={props.onClose}
    >
      <DateField label="Cut-off" value={cutoff} onChange={setCutoff} autoFocus />
    </FormDialog>
  );
}
