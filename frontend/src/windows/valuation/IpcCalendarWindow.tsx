// IPA / IPC calendar: every payment application of the open project with its
// amounts and what is overdue first, then at each stage the date it is due
// over the date it reached it, all in sight at 1280×800, with a total; its
// workbook; and the contract and cut-off terms the dates follow, which are the
// project's and saved under its access.
import { useState } from "react";
import { exportCalendarExcel, listPeriods, type PeriodsView } from "../../generated/bindings";
import { APPLICATION_STATUS_LABELS, labelOf, OVERDUE_LABELS } from "../../lib/labels";
import { WindowNotices } from "../../lib/ui/Notices";
import { useProjectVersion } from "../../lib/useProjectVersion";
import { useSubmit } from "../../lib/useSubmit";
import { readOnlyReason, useShell, type OpenProject, type WindowProps } from "../../lib/shellApi";
import { WindowFrame } from "../../lib/ui/WindowFrame";
import { exportWorkbook } from "../../lib/fileSteps";
import { calendarTotalsByCurrency, certifiedDue } from "./applicationModel";
import { money } from "../../lib/decimalText";
import { TermsDialog } from "./TermsDialog";
import "./valuation.css";
import { Toolbar } from "../../lib/ui/Toolbar";

export function IpcCalendarWindow(props: WindowProps) {
  return (
    <WindowFrame testId="ipc-calendar-window" work="to see its payment calendar">
      {(project) => <Calendar key={project.id} project={project} showTerms={props.intent === "terms"} />}
    </WindowFrame>
  );
}

const load = (projectId: number) => listPeriods({ projectId });

function Calendar(props: { project: OpenProject; showTerms: boolean }) {
  const shell = useShell();
  const cal = useProjectVersion<PeriodsView>(props.project.id, load, (v) => v.version);
  const [terms, setTerms] = useState(props.showTerms);
  const acting = useSubmit();

  const periods = cal.data?.periods ?? [];
  // One total a currency: a certificate keeps the currency it was issued in,
  // and amounts in different currencies are never added together.
  const totals = calendarTotalsByCurrency(periods);
  const mixed = totals.length > 1;

  const exportCalendar = () =>
    exportWorkbook(shell, acting, `${props.project.code.trim() || "IPC"} IPA-IPC calendar.xlsx`, (path) =>
      exportCalendarExcel({ projectId: props.project.id, path }),
    );

  return (
    <>
      <Toolbar
        label="Calendar actions"
        items={[
          { label: "Contract terms…", action: () => setTerms(true) },
          { label: "Export to Excel…", disabled: acting.busy || cal.data === null, action: () => void exportCalendar() },
        ]}
        project={{ code: props.project.code, version: cal.version, onRefresh: () => void cal.reload().catch(() => undefined) }}
      />
      <WindowNotices notice={cal.notice} error={acting.error ?? cal.error} dialogOpen={terms} />
      <div className="aw-scroll ipa-body">
        {cal.data && (
          <p className="muted ipa-next" data-testid="next-cutoff">
            Next cut-off: <span className="mono">{cal.data.nextCutoff}</span>
          </p>
        )}
        {cal.data && periods.length === 0 && <p className="aw-empty">This project has no payment applications yet.</p>}
        {periods.length > 0 && (
          <table className="grid grid-close ipc-cal" aria-label="IPA / IPC calendar" data-testid="calendar">
            <thead>
              <tr>
                <th className="num" rowSpan={2}>
                  IPC
                </th>
                <th rowSpan={2}>Cut-off</th>
                <th rowSpan={2}>Status</th>
                {mixed && <th rowSpan={2}>Currency</th>}
                <th className="num" rowSpan={2}>
                  Applied (J)
                </th>
                <th className="num" rowSpan={2}>
                  Certified (J)
                </th>
                <th className="num" rowSpan={2}>
                  Paid
                </th>
                <th className="num" rowSpan={2}>
                  Outstanding
                </th>
                <th rowSpan={2}>Overdue</th>
                <th>IPA due</th>
                <th>IPC due</th>
                <th>Payment due</th>
              </tr>
              <tr className="ipc-cal-done">
                <th>Submitted</th>
                <th>Certified</th>
                <th>Paid on</th>
              </tr>
            </thead>
            <tbody>
              {periods.map((p) => (
                <tr key={p.id} data-no={p.no}>
                  <td className="num">{p.no}</td>
                  <td className="mono">{p.cutoff}</td>
                  <td>{labelOf(APPLICATION_STATUS_LABELS, p.status)}</td>
                  {mixed && <td className="mono">{p.currency}</td>}
                  <td className="num mono">{money(p.applied)}</td>
                  <td className="num mono">{money(certifiedDue(p))}</td>
                  <td className="num mono">{money(p.paid)}</td>
                  <td className="num mono">{money(p.status === "certified" || p.status === "paid" ? p.outstanding : "0.00")}</td>
                  <td className="ipa-overdue wrap">{p.overdue.map((o) => OVERDUE_LABELS[o]).join(", ")}</td>
                  <Stage due={p.ipaDue} done={p.submittedAt} />
                  <Stage due={p.ipcDue} done={p.certifiedAt} />
                  <Stage due={p.payDue} done={p.paidAt} />
                </tr>
              ))}
            </tbody>
            <tfoot>
              {totals.map((t) => (
                <tr key={t.currency} data-testid="calendar-total" data-currency={t.currency}>
                  <td />
                  <td />
                  <td>Total</td>
                  {mixed && <td className="mono">{t.currency}</td>}
                  <td className="num mono">{money(t.applied)}</td>
                  <td className="num mono">{money(t.certified)}</td>
                  <td className="num mono">{money(t.paid)}</td>
                  <td className="num mono">{money(t.outstanding)}</td>
                  <td colSpan={4} />
                </tr>
              ))}
            </tfoot>
          </table>
        )}
      </div>
      {terms && (
        <TermsDialog
          projectId={props.project.id}
          readOnly={readOnlyReason(shell, "projects")}
          version={cal.version}
          notice={cal.notice}
          change={cal.change}
          onClose={() => setTerms(false)}
        />
      )}
    </>
  );
}

// A stage of the application: the date it is due over the date it was
// reached, so the three stages take three columns rather than six.
function Stage(props: { due: string | null; done: string | null }) {
  return (
    <td className="mono ipc-cal-stage">
      <span>{props.due ?? ""}</span>
      <span className="ipc-cal-reached">{props.done ?? ""}</span>
    </td>
  );
}
