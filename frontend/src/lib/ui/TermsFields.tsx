// The parts of a terms form that the admin preferences (a new project's
// defaults) and a project's own contract terms share: the percentages and day
// counts with their labels, and the choice of the valuation cut-off rule.
import { CUTOFF_RULE_LABELS } from "../labels";

export type PercentKey = "retentionPct" | "retentionLimitPct" | "advancePct" | "recoveryPct" | "vatPct" | "mosPct";
export type TimingKey = "ipaDays" | "ipcDays" | "payDays";

export const TERM_PERCENTS: [PercentKey, string][] = [
  ["retentionPct", "Retention"],
  ["retentionLimitPct", "Retention limit"],
  ["advancePct", "Advance"],
  ["recoveryPct", "Recovery"],
  ["vatPct", "VAT"],
  ["mosPct", "Materials on site"],
];
export const TERM_DAYS: [TimingKey, string][] = [
  ["ipaDays", "IPA days"],
  ["ipcDays", "IPC days"],
  ["payDays", "Payment days"],
];
// Every whole-number term by the label it is shown under, the words of its
// refusal when it holds something else.
export const TERM_DAY_LABELS: Record<TimingKey | "dlpDays" | "cutoffDay", string> = {
  dlpDays: "Defects period",
  ipaDays: "IPA days",
  ipcDays: "IPC days",
  payDays: "Payment days",
  cutoffDay: "Cut-off day",
};

export function CutoffRuleChoice(props: { value: string; disabled: boolean; onChange: (rule: string) => void }) {
  return (
    <>
      <div className="group-label">Valuation cut-off</div>
      <div className="inline-choice" role="radiogroup" aria-label="Valuation cut-off">
        <label>
          <input type="radio" name="cutoff" checked={props.value === "month-end"} disabled={props.disabled} onChange={() => props.onChange("month-end")} />
          {CUTOFF_RULE_LABELS["month-end"]}
        </label>
        <label>
          <input type="radio" name="cutoff" checked={props.value === "day-n"} disabled={props.disabled} onChange={() => props.onChange("day-n")} />
          {CUTOFF_RULE_LABELS["day-n"]}
        </label>
      </div>
    </>
  );
}
