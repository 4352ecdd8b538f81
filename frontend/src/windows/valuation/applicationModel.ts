// What the payment-application window derives from an application: the item
// grid's columns and which of them a status lets the user edit, the quantity
// edit a typed cell becomes, the moves and header values a status allows, the
// header values a form starts from, the certificate lines as the certificate
// prints them and what a draft update says it did. The grid's rows are made
// in applicationRows.ts.
import type {
  ApplicationStatus,
  DraftUpdate,
  ItemRow,
  Lines,
  PeriodDetail,
  PeriodPatch,
  PeriodsView,
  PeriodSummary,
  QtyEdit,
  Which,
  PeriodAction,
} from "../../generated/bindings";
import { money, sumMoney, withoutThousandsCommas } from "../../lib/decimalText";
import type { ColumnDef } from "../../lib/grid/gridModel";

// Exact a − b of two decimal texts, as the shortest text.
export function difference(a: string, b: string): string {
  const scale = Math.max(fraction(a), fraction(b));
  const v = scaledOf(a, scale) - scaledOf(b, scale);
  const neg = v < 0n;
  const digits = (neg ? -v : v).toString().padStart(scale + 1, "0");
  let out = scale ? `${digits.slice(0, digits.length - scale)}.${digits.slice(digits.length - scale)}` : digits;
  if (out.includes(".")) out = out.replace(/0+$/, "").replace(/\.$/, "");
  return `${neg && out !== "0" ? "-" : ""}${out}`;
}
const fraction = (t: string) => (t.includes(".") ? t.length - t.indexOf(".") - 1 : 0);
function scaledOf(t: string, scale: number): bigint {
  const text = t.trim() === "" ? "0" : t.trim();
  const neg = text.startsWith("-");
  const [int, frac = ""] = (neg ? text.slice(1) : text).split(".");
  const v = BigInt(int || "0") * 10n ** BigInt(scale) + BigInt((frac + "0".repeat(scale)).slice(0, scale) || "0");
  return neg ? -v : v;
}

// The grid's columns; entry columns of a side are edited only in the status
// that side is worked in.
const SIDE_COLUMNS: { which: Which; prefix: string; label: string }[] = [
  { which: "sub", prefix: "sub", label: "Applied" },
  { which: "appr", prefix: "appr", label: "Certified" },
];
export const ENTRY_FIELDS = ["", "This", "Pct"] as const;

export function applicationColumns(status: ApplicationStatus | null, histOnly: boolean, canWrite: boolean): (ColumnDef & { width: number })[] {
  const editing: Which | null = !canWrite || histOnly ? null : status === "draft" ? "sub" : status === "submitted" ? "appr" : null;
  const col = (id: string, label: string, numeric: boolean, editable = false, width = 110): ColumnDef & { width: number } => ({
    id,
    label,
    numeric,
    editor: editable ? "number" : "none",
    width,
  });
  const cols = [
    col("ref", "BOQ ID", false, false, 90),
    col("description", "Description", false, false, 280),
    col("unit", "Unit", false, false, 60),
    col("udf:boqQty", "BOQ qty", true),
    col("rate", "Rate", true),
  ];
  for (const s of SIDE_COLUMNS) {
    const on = editing === s.which;
    cols.push(
      col(`udf:${s.prefix}Prev`, `${s.label} previous`, true),
      col(`udf:${s.prefix}`, `${s.label} to date`, true, on),
      col(`udf:${s.prefix}This`, `${s.label} this period`, true, on),
      col(`udf:${s.prefix}Pct`, `${s.label} %`, true, on, 80),
      col(`udf:${s.prefix}Value`, `${s.label} value`, true),
    );
  }
  cols.push(col("udf:flag", "Flag", false, false, 160));
  return cols;
}

// Which cells of an item row take typing: never a summary's, whose figures
// come from its sub-items, and a % only on a lump sum, the one basis whose
// rows show one.
export function cellEditable(item: Pick<ItemRow, "isSummary" | "basis">, col: string): boolean {
  if (item.isSummary) return false;
  return !col.endsWith("Pct") || item.basis === "lumpsum";
}

// Whether the chosen application may be withdrawn: only the last one, and
// only while it is a draft or holds a past certificate's stored values.
export function canDelete(chosen: PeriodSummary | null, last: PeriodSummary | null): boolean {
  return chosen !== null && last !== null && chosen.id === last.id && (chosen.status === "draft" || chosen.histOnly);
}

// A typed cell as the edit the back end takes: to date, this period or %.
export function qtyEditOf(itemId: number, col: string, value: string): QtyEdit | null {
  const m = /^udf:(sub|appr)(This|Pct)?$/.exec(col);
  if (!m) return null;
  const which = m[1] as Which;
  return {
    itemId,
    which,
    qty: m[2] === undefined ? value : null,
    thisPeriod: m[2] === "This" ? value : null,
    pct: m[2] === "Pct" ? value : null,
  };
}

// The list with the edited application's new summary.
export function listWithPatch(v: PeriodsView, p: PeriodPatch): PeriodsView {
  return { ...v, version: p.version, nextCutoff: p.nextCutoff, periods: v.periods.map((s) => (s.id === p.summary.id ? p.summary : s)) };
}

// The moves a user makes by hand, by status; paid follows the payments.
export function movesOf(status: ApplicationStatus): PeriodAction[] {
  switch (status) {
    case "draft":
      return ["submit"];
    case "submitted":
      return ["certify", "reopen"];
    default:
      return ["reopen"];
  }
}

// Reopening values an application at today's figures again, which may fall
// below what has already been paid on it.
export function reopenWarning(move: PeriodAction, no: number, paid: string): string | null {
  return move === "reopen" && Number(paid.replace(/,/g, "")) > 0 ? `IPC ${no} is paid ${paid}; reopening may value it below what was paid.` : null;
}

// Which header value may change in which status.
export type HeaderKey = "cutoff" | "mos" | "mosAppr" | "ded" | "ipcRef" | "notes";

// The header values as the form starts from them. A past certificate shows
// the materials on site and the deductions it was entered with, which its
// certificate lines are made of, unless a deduction was set on it since.
// The amounts read as money everywhere else is shown, thousands separated and
// with two decimals (a past certificate's "40000" as 40,000.00); the save
// sends them without the separators (headerSent).
export function headerValues(d: PeriodDetail): Record<HeaderKey, string> {
  return {
    cutoff: d.summary.cutoff,
    mos: money(d.hist ? d.hist.mos : d.mos),
    mosAppr: money(d.mosAppr ?? d.hist?.mos ?? ""),
    ded: money(d.ded ?? d.hist?.ded ?? ""),
    ipcRef: d.summary.ipcRef,
    notes: d.notes,
  };
}
const AMOUNTS: readonly HeaderKey[] = ["mos", "mosAppr", "ded"];

// A header value as sent: an amount without its thousands separators.
export function headerSent(key: HeaderKey, text: string): string {
  return AMOUNTS.includes(key) ? withoutThousandsCommas(text) : text;
}

export function headerEditable(key: HeaderKey, summary: PeriodSummary): boolean {
  const s = summary.status;
  switch (key) {
    case "cutoff":
      return s === "draft" && !summary.histOnly;
    case "mos":
      return s === "draft";
    case "mosAppr":
      return s === "submitted";
    case "ded":
      return s === "draft" || s === "submitted";
    default:
      return true;
  }
}

// The certificate lines in the order and with the labels of the certificate workbook.
export const CERTIFICATE_LINES: [keyof Lines, string, string][] = [
  ["a", "A", "Work done to date"],
  ["b", "B", "Variations to date"],
  ["c", "C", "Materials on site"],
  ["d", "D", "Gross value to date (A + B + C)"],
  ["e", "E", "Retention"],
  ["f", "F", "Advance recovered"],
  ["k", "K", "Other deductions to date"],
  ["hc", "Hc", "Net to date (D − E − F − K)"],
  ["g", "G", "Previous certificates"],
  ["h", "H", "Net this certificate (Hc − G)"],
  ["i", "I", "VAT"],
  ["j", "J", "Amount due (H + I)"],
];

// What the update did, and which items it left at the certified quantity
// because the source measured them below it.
export function draftUpdateMessage(done: DraftUpdate): string {
  const updated = `${done.items} items updated.`;
  return done.kept.length === 0 ? updated : `${updated} ${done.kept.length} items measured below the certified quantity were left at it.`;
}

const hasCertificate = (p: PeriodSummary) => p.status === "certified" || p.status === "paid";

// The J a certificate has made due; null before it is certified, while a
// submitted application's certified side is still being worked on.
export function certifiedDue(p: PeriodSummary): string | null {
  return hasCertificate(p) ? p.certified : null;
}

// The calendar's and the payment log's total row: the certified J and the
// outstanding count only where a certificate stands.
export function calendarTotals(periods: PeriodSummary[]): { applied: string; certified: string; paid: string; outstanding: string } {
  return {
    applied: sumMoney(periods.map((p) => p.applied)),
    certified: sumMoney(periods.map((p) => certifiedDue(p) ?? "0")),
    paid: sumMoney(periods.map((p) => p.paid)),
    outstanding: sumMoney(periods.filter(hasCertificate).map((p) => p.outstanding)),
  };
}

// The currencies of a list's rows, each once, in the order they first come.
// A certificate keeps the currency it was issued in, so a list may hold more
// than one once the project's currency has changed.
export function currenciesOf(rows: { currency: string }[]): string[] {
  const out: string[] = [];
  for (const r of rows) if (!out.includes(r.currency)) out.push(r.currency);
  return out;
}

// The calendar's totals of each currency, in the order the currencies first
// come: amounts in different currencies are never added together.
export function calendarTotalsByCurrency(periods: PeriodSummary[]): { currency: string; applied: string; certified: string; paid: string; outstanding: string }[] {
  return currenciesOf(periods).map((currency) => ({ currency, ...calendarTotals(periods.filter((p) => p.currency === currency)) }));
}

// The payments' total of each currency, in the order the currencies first come.
export function paymentTotalsByCurrency(payments: { currency: string; amount: string }[]): { currency: string; amount: string }[] {
  return currenciesOf(payments).map((currency) => ({
    currency,
    amount: sumMoney(payments.filter((p) => p.currency === currency).map((p) => p.amount)),
  }));
}

// Why "Record payment…" waits, said beside it: no application chosen, or one
// not yet certified. Null when a payment can be recorded.
export function paymentHint(selected: { no: number; status: string } | null, statusLabel: (status: string) => string): string | null {
  if (selected === null) return "Choose a certified application in the list to record a payment against it.";
  if (selected.status === "certified" || selected.status === "paid") return null;
  return `Application ${selected.no} is ${statusLabel(selected.status).toLowerCase()}: a payment is recorded against a certified application.`;
}
