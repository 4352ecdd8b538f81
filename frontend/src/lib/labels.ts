// Codes are stored and sent; people read labels. Every enumeration a user
// sees is shown through one table here, keyed by the generated bindings' own
// type, and ENUMERATION_LABELS names the table of every enumeration the
// bindings carry, so a new enumeration or a new code without a label fails to
// compile. `labelOf` reads one, falling back to the code for text that came
// from an older file.
import type {
  Access,
  AlertLevel,
  AnalysisLineKind,
  ApplicationStatus,
  AuditArea,
  AuditSeverity,
  BaselineChange,
  BillKind,
  ColKind,
  ContractType,
  CostReportGroup,
  CurveShape,
  CurveSource,
  CutoffRule,
  DashboardInputKind,
  DeliverableStatus,
  DraftSource,
  Edition,
  ENUMERATIONS,
  EnumerationName,
  ExpenseStatus,
  ExportFormat,
  FindingSeverity,
  FlagLevel,
  IrStatus,
  IssueKind,
  IssueLevel,
  IssueStatus,
  JobKind,
  JobStatus,
  Kind,
  MapBy,
  MemberRole,
  NoticeStatus,
  Overdue,
  PackageStatus,
  PeriodAction,
  PositionUnit,
  PrecedenceSource,
  ProjectStatus,
  RegisterKey,
  ReportColKind,
  ReportKey,
  ReportLang,
  SectionKey,
  ScCertAction,
  ScCertStatus,
  ScPaymentKind,
  SheetStatus,
  SubcontractStatus,
  SumKind,
  TileKind,
  TimeBarState,
  UdfKind,
  ValuationBasis,
  VariationStatus,
  VoAction,
  VoIntegration,
  VoLineMode,
  Which,
  WindowKey,
  WorkLine,
} from "../generated/bindings";
import { AUDIT_AREA_VALUES, AUDIT_SEVERITY_VALUES } from "../generated/bindings";

export function labelOf<T extends string>(labels: Record<T, string>, code: T | string | null | undefined): string {
  if (code === null || code === undefined) return "";
  return (labels as Record<string, string>)[code] ?? code;
}

// ---- projects, users and access ----

export const PROJECT_STATUS_LABELS: Record<ProjectStatus, string> = {
  planned: "Planned",
  active: "Active",
  "on-hold": "On hold",
  completed: "Completed",
  closed: "Closed",
};

export const CONTRACT_TYPE_LABELS: Record<ContractType, string> = {
  remeasured: "Remeasured",
  lumpsum: "Lump sum",
  costplus: "Cost plus",
  targetcost: "Target cost",
  sor: "Schedule of rates",
  timecharge: "Time charge",
  milestone: "Milestone",
  engineering: "Engineering services",
};

export const CUTOFF_RULE_LABELS: Record<CutoffRule, string> = { "month-end": "Month end", "day-n": "Day of the month" };

export const PRECEDENCE_SOURCE_LABELS: Record<PrecedenceSource, string> = {
  contract: "Contract",
  boq: "Bill of quantities",
  certificates: "Certificates",
  cutoff: "Cut-off calendar",
  baseline: "Schedule baseline",
  updates: "Schedule updates",
};

// Shown as the codes themselves beside a member's name.
export const MEMBER_ROLE_LABELS: Record<MemberRole, string> = { owner: "owner", member: "member" };

export const EDITION_LABELS: Record<Edition, string> = { full: "Full", viewer: "Viewer" };

// The roles every workspace is made with, by key, as a signed-in user's roles
// read where the role list itself is not at hand (the details pane). A role
// an administrator added shows as its key.
export const SYSTEM_ROLE_LABELS: Record<string, string> = {
  admin: "Administrator",
  estimator: "Estimator",
  commercial: "Commercial / contracts manager",
  payment: "Payment QS",
  subcon: "Subcontract QS",
  cost: "Cost controller",
  site: "Site engineer",
};

export function roleLabels(keys: readonly string[]): string {
  return keys.map((k) => labelOf(SYSTEM_ROLE_LABELS, k)).join(", ");
}

// The levels of access a role gives to a window.
export const ACCESS_LABELS: Record<Access, string> = { none: "None", read: "Read", write: "Write" };

// The windows by their titles in the catalogue.
export const WINDOW_KEY_LABELS: Record<WindowKey, string> = {
  projects: "Projects (EPS)",
  project_from_documents: "Project from documents",
  takeover: "Take over a running project",
  codes: "Codes, resources & baselines",
  tender: "Tender estimate & adjudication",
  rate_analysis: "Rate analysis",
  quotations: "Quotation comparison",
  boq_pricing: "BOQ pricing & rate AI",
  boq: "BOQ workspace",
  bills: "Bills / CBS",
  time_distribution: "Time distribution",
  cash_flow: "Cash flow (gross & net)",
  open_projects: "Open projects (consolidated)",
  measurement: "Measurement sheets & IRs",
  attendance: "Manpower attendance (PMC)",
  expenses: "Expenses (actual cost)",
  valuation_basis: "Valuation basis & milestones",
  ipc_calendar: "IPA / IPC calendar",
  qs_calendar: "Project calendar & QS tasks",
  payment_applications: "Payment applications",
  milestone_payments: "Milestone payment application",
  engineering_bill: "Engineering services bill",
  ps_sums: "PS, schedule works & cost plus",
  payment_log: "Payment log & status",
  subcontractors: "Subcontractors",
  variations: "Variations",
  notices: "Contractual notices",
  registers: "Commercial registers",
  dashboard: "Cost dashboard",
  cvr: "CVR \u2013 cost & value",
  health_check: "Health check & forensics",
  commercial_audit: "Commercial audit (AI)",
  curves: "Curves & earned value",
  cost_report: "Cost report & CVR",
  thresholds: "Thresholds & issues",
  reports: "Reports",
  ask_ai: "Ask AI",
  users: "Users & access profiles",
  role_checklist: "Role task checklist",
  user_guide: "User guide & workflow",
  schedule_import: "Schedule import (XER)",
};

export const JOB_STATUS_LABELS: Record<JobStatus, string> = {
  running: "Running",
  done: "Done",
  failed: "Failed",
  cancelled: "Cancelled",
};

export const JOB_KIND_LABELS: Record<JobKind, string> = {
  "export-self-check": "Export self-check",
  "xer-import": "Schedule import",
  "report-export": "Report export",
  "project-from-documents": "Project from documents",
  "project-backup": "Project backup",
};

// The phases of a contract's work from set-up to the final account, in order:
// the role task checklist and the user guide walk the windows through them.
export type WorkflowPhase = "setup" | "precontract" | "contract" | "measure" | "value" | "control" | "closeout";
export const WORKFLOW_PHASES: readonly WorkflowPhase[] = ["setup", "precontract", "contract", "measure", "value", "control", "closeout"];
export const WORKFLOW_PHASE_LABELS: Record<WorkflowPhase, string> = {
  setup: "Set up",
  precontract: "Pre-contract",
  contract: "Contract",
  measure: "Measure",
  value: "Value & certify",
  control: "Control",
  closeout: "Close-out",
};

// A backup's kind is free text in its file name; the known ones read as words.
export const BACKUP_KIND_LABELS: Record<string, string> = {
  auto: "Automatic",
  close: "On closing",
  manual: "Manual",
  "before-restore": "Before restore",
};

export function backupKindLabel(kind: string): string {
  const migration = /^pre-migration-v(\d+)$/.exec(kind);
  if (migration) return `Before upgrade (schema ${migration[1]})`;
  return BACKUP_KIND_LABELS[kind] ?? kind;
}

// ---- BoQ, codes and pricing ----

export const BILL_KIND_LABELS: Record<BillKind, string> = {
  measured: "Measured works",
  prelims: "Preliminaries",
  ps: "Provisional sums",
  dayworks: "Dayworks",
  milestone: "Milestone payments",
  eng: "Engineering services",
  vo: "Variations",
};

export const VALUATION_BASIS_LABELS: Record<ValuationBasis, string> = {
  ps: "Provisional sum",
  sor: "Schedule of rates",
  pmc: "Time charge (manpower)",
  eng: "Engineering services",
  time: "Time-related",
  cost: "Cost",
  stage: "Stage payment",
  lumpsum: "Lump sum",
  activity: "Activity progress",
  remeasure: "Remeasure",
  milestone: "Milestone",
};

// A code type belongs to the whole workspace or to one project.
export const CODE_TYPE_SCOPE_LABELS: Record<"global" | "project", string> = { global: "Global", project: "Project" };

export const UDF_KIND_LABELS: Record<UdfKind, string> = { text: "Text", number: "Number", date: "Date", list: "List" };

// Shown as the codes themselves in a comparison row.
export const BASELINE_CHANGE_LABELS: Record<BaselineChange, string> = {
  added: "added",
  removed: "removed",
  changed: "changed",
  renamed: "renamed",
};

// Two readers say "warn" and "warning" for the same thing: one label.
export const FINDING_SEVERITY_LABELS: Record<FindingSeverity, string> = {
  bad: "Serious",
  warn: "Warning",
  warning: "Warning",
  info: "Note",
};

export const ANALYSIS_LINE_KIND_LABELS: Record<AnalysisLineKind, string> = {
  labour: "Labour",
  plant: "Plant",
  material: "Material",
  subcontract: "Subcontract",
};

export const PACKAGE_STATUS_LABELS: Record<PackageStatus, string> = { open: "Open", awarded: "Awarded", closed: "Closed" };

// The BoQ's text columns that find and replace works in, in the dialog's order.
export type ReplaceField = "ref" | "description" | "unit" | "section" | "remarks" | "activityCode";
export const REPLACE_FIELDS: readonly ReplaceField[] = ["ref", "description", "unit", "section", "remarks", "activityCode"];
export const REPLACE_FIELD_LABELS: Record<ReplaceField, string> = {
  ref: "BOQ ID",
  description: "Description",
  unit: "Unit",
  section: "Section",
  remarks: "Remarks",
  activityCode: "Activity code",
};

// Which BoQ items the rate suggestions are for.
export type SuggestionScope = "unpriced" | "chosen";
export const SUGGESTION_SCOPES: readonly SuggestionScope[] = ["unpriced", "chosen"];
export const SUGGESTION_SCOPE_LABELS: Record<SuggestionScope, string> = {
  unpriced: "Unpriced items",
  chosen: "Chosen items",
};

// How requests to the AI assistant are written.
export type AiStyle = "chat" | "messages";
export const AI_STYLES: readonly AiStyle[] = ["chat", "messages"];
export const AI_STYLE_LABELS: Record<AiStyle, string> = { chat: "Chat completions", messages: "Messages" };

// The keys of contract particulars, by the terms they set (the first nine)
// or the facts the readers also name; any other key the assistant sends is
// one the terms do not take.
export const PARTICULAR_KEY_LABELS: Record<string, string> = {
  retention_pct: "Retention %",
  retention_limit_pct: "Limit of retention %",
  advance_pct: "Advance payment %",
  recovery_pct: "Advance recovery %",
  vat_pct: "VAT %",
  dlp: "Defects period (days)",
  payment_days: "Period for payment (days)",
  commencement: "Commencement date",
  completion: "Completion date",
  time_for_completion: "Time for completion",
  delay_damages: "Delay damages per day",
  contract_sum: "Contract price",
};
export function particularKeyLabel(key: string): string {
  return Object.hasOwn(PARTICULAR_KEY_LABELS, key) ? PARTICULAR_KEY_LABELS[key] : "Other";
}

// Whether a saved filter keeps items matching every rule or any one.
export type FilterMatch = "all" | "any";
export const FILTER_MATCH_VALUES: readonly FilterMatch[] = ["all", "any"];
export const FILTER_MATCH_LABELS: Record<FilterMatch, string> = { all: "all", any: "any" };

// ---- schedule and time distribution ----

export const MAP_BY_LABELS: Record<MapBy, string> = { wbs: "By WBS", code: "By activity code" };

export const CURVE_SHAPE_LABELS: Record<CurveShape, string> = {
  s: "S-curve",
  front: "Front-loaded",
  back: "Back-loaded",
  linear: "Linear",
};

export const CURVE_SOURCE_LABELS: Record<CurveSource, string> = { manual: "Typed", shape: "Shape", schedule: "Schedule" };

// A schedule health check passed or failed, or only informs.
export type Mark = "pass" | "fail" | "info";
export const MARK_LABELS: Record<Mark, string> = { pass: "Pass", fail: "Fail", info: "Info" };

// ---- measurement and cost ----

export const POSITION_UNIT_LABELS: Record<PositionUnit, string> = { day: "Day", week: "Week", month: "Month" };

export const EXPENSE_STATUS_LABELS: Record<ExpenseStatus, string> = {
  draft: "Draft",
  approved: "Approved",
  rejected: "Rejected",
  paid: "Paid",
};

export const IR_STATUS_LABELS: Record<IrStatus, string> = { submitted: "Submitted", approved: "Approved", rejected: "Rejected" };

export const SHEET_STATUS_LABELS: Record<SheetStatus, string> = {
  draft: "Draft",
  submitted: "Submitted",
  approved: "Approved",
  rejected: "Rejected",
};

// The sources a draft application is refreshed from.
export const DRAFT_SOURCE_LABELS: Record<DraftSource, string> = {
  measurement: "Measurement sheets & IRs",
  costPlus: "Cost plus (expenses)",
  timeCharge: "Time charge (attendance)",
  ps: "Provisional & prime-cost sums",
  milestones: "Milestones",
  engineering: "Engineering services",
  subcontracts: "Subcontract certificates",
};

// ---- payment applications ----

export const APPLICATION_STATUS_LABELS: Record<ApplicationStatus, string> = {
  draft: "Draft",
  submitted: "Submitted",
  certified: "Certified",
  paid: "Paid",
};

// The moves a user makes by hand; paid follows the payments.
export const PERIOD_ACTION_LABELS: Record<PeriodAction, string> = { submit: "Submit", certify: "Certify", reopen: "Reopen" };

export const WHICH_LABELS: Record<Which, string> = { sub: "Applied", appr: "Certified" };

// The certificate's lines A and B, as a sentence names them.
export const WORK_LINE_LABELS: Record<WorkLine, string> = { a: "Work done", b: "Variations", e: "Retention" };

// What a milestone's claim does on each side.
export const MILESTONE_CLAIM_LABELS: Record<Which, string> = { sub: "Claim in draft IPA", appr: "Certify in submitted IPC" };

// Shown as the codes themselves in the lists of applications.
export const OVERDUE_LABELS: Record<Overdue, string> = { ipa: "IPA", ipc: "IPC", payment: "Payment" };

// A table cell that marks a row overdue ("yes", or nothing).
export const OVERDUE_MARK_LABELS: Record<"yes", string> = { yes: "Overdue" };

// ---- change ----

export const VARIATION_STATUS_LABELS: Record<VariationStatus, string> = {
  draft: "Draft",
  pending: "Pending",
  approved: "Approved",
  rejected: "Rejected",
};

export const VO_INTEGRATION_LABELS: Record<VoIntegration, string> = { separate: "Separate VO bill", same: "Same bill" };

export const VO_LINE_MODE_LABELS: Record<VoLineMode, string> = { add: "Add", omit: "Omit", rate: "Rate change" };

export const VO_ACTION_LABELS: Record<VoAction, string> = {
  submit: "Submit",
  withdraw: "Withdraw",
  approve: "Approve",
  reject: "Reject",
  reopen: "Reopen",
  delete: "Delete",
};

export const SUM_KIND_LABELS: Record<SumKind, string> = { ps: "PS", pc: "PC" };

export const DELIVERABLE_STATUS_LABELS: Record<DeliverableStatus, string> = {
  approved: "Approved",
  submitted: "Submitted",
  late: "Late",
  open: "Open",
};

// ---- subcontracts ----

export const SUBCONTRACT_STATUS_LABELS: Record<SubcontractStatus, string> = {
  active: "Active",
  closed: "Closed",
};

export const SC_CERT_STATUS_LABELS: Record<ScCertStatus, string> = {
  draft: "Draft",
  submitted: "Submitted",
  certified: "Certified",
  paid: "Paid",
};

export const SC_CERT_ACTION_LABELS: Record<ScCertAction, string> = {
  submit: "Submit",
  certify: "Certify",
  reopen: "Reopen",
  delete: "Delete",
};

export const SC_PAYMENT_KIND_LABELS: Record<ScPaymentKind, string> = {
  advance: "Advance",
  interim: "Interim",
  retention: "Retention release",
};

// ---- registers and notices ----

export const REGISTER_KEY_LABELS: Record<RegisterKey, string> = {
  risk: "Risk & opportunity",
  claims: "Claims & EOT",
  bonds: "Bonds, guarantees & insurances",
  tenders: "Tender register (bid / no-bid)",
  clarifications: "Tender clarifications, addenda & qualifications",
  dayworks: "Dayworks",
  contra: "Contra-charges & back-charges",
  commitments: "Commitments (POs & subcontract orders)",
  priceadj: "Price adjustment (cl. 13.8)",
};

export const COL_KIND_LABELS: Record<ColKind, string> = {
  text: "Text",
  long: "Long text",
  number: "Number",
  money: "Money",
  date: "Date",
  int: "Whole number",
  pct: "Percentage",
  select: "Choice",
  bool: "Yes / no",
};

export const FLAG_LEVEL_LABELS: Record<FlagLevel, string> = { bad: "Serious", warn: "Warning", info: "Note" };

export const NOTICE_STATUS_LABELS: Record<NoticeStatus, string> = {
  draft: "Draft",
  sent: "Sent",
  acknowledged: "Acknowledged",
  closed: "Closed",
};

export const TIME_BAR_STATE_LABELS: Record<TimeBarState, string> = {
  inTime: "In time",
  late: "Late",
  open: "Open",
  barred: "Time-barred",
  noEvent: "No event",
};

// ---- control, dashboard and reports ----

export const COST_REPORT_GROUP_LABELS: Record<CostReportGroup, string> = {
  bill: "By bill",
  category: "By cost category",
};

export const ISSUE_STATUS_LABELS: Record<IssueStatus, string> = {
  open: "Open",
  assigned: "Assigned",
  resolved: "Resolved",
  closed: "Closed",
};

export const ISSUE_LEVEL_LABELS: Record<IssueLevel, string> = { bad: "Serious", warn: "Warning", info: "Note" };

export const ISSUE_KIND_LABELS: Record<IssueKind, string> = {
  performance: "Performance",
  variation: "Variation",
  notice: "Notice",
  claim: "Claim",
  bond: "Bond",
  sum: "Provisional sum",
  payment: "Payment",
  subcontract: "Subcontract",
};

export const AUDIT_AREA_LABELS: Record<AuditArea, string> = {
  revenue: "Revenue leakage",
  final_account: "Final account",
  subcontract: "Subcontractor verification",
  ps: "PS / PC reconciliation",
  dayworks: "Dayworks",
};

export const AUDIT_SEVERITY_LABELS: Record<AuditSeverity, string> = {
  high: "High",
  medium: "Medium",
  low: "Low",
  info: "Information",
};

// The audit's findings filtered by area and severity, or not at all.
export type AuditAreaFilter = AuditArea | "all";
export type AuditSeverityFilter = AuditSeverity | "all";
export const AUDIT_AREA_FILTERS: readonly AuditAreaFilter[] = ["all", ...AUDIT_AREA_VALUES];
export const AUDIT_SEVERITY_FILTERS: readonly AuditSeverityFilter[] = ["all", ...AUDIT_SEVERITY_VALUES];
export const AUDIT_AREA_FILTER_LABELS: Record<AuditAreaFilter, string> = { all: "All", ...AUDIT_AREA_LABELS };
export const AUDIT_SEVERITY_FILTER_LABELS: Record<AuditSeverityFilter, string> = { all: "All", ...AUDIT_SEVERITY_LABELS };

export const DASHBOARD_INPUT_KIND_LABELS: Record<DashboardInputKind, string> = {
  early_warnings: "Early warnings",
  anticipated_variations: "Anticipated variations",
  concerns: "Areas of concern",
  remarks: "Remarks",
  other_info: "Other information",
};

// The dashboard's sections, in catalogue order: the section chooser lists them so.
export const SECTION_KEYS: readonly SectionKey[] = [
  "exec",
  "key",
  "attention",
  "ew",
  "av",
  "concerns",
  "remarks",
  "contract",
  "retention",
  "ipc",
  "by_bill",
  "variations",
  "ps",
  "pc",
  "cost",
  "cashflow",
  "subcontractors",
  "claims",
  "other",
  "compared",
];
export const SECTION_KEY_LABELS: Record<SectionKey, string> = {
  exec: "Executive summary",
  key: "Key figures",
  attention: "Attention points",
  ew: "Early warnings",
  av: "Anticipated variations",
  concerns: "Areas of concern",
  remarks: "Remarks & commentary",
  contract: "Contract & time",
  retention: "Retention, advance & deductions",
  ipc: "IPA & IPC summary",
  by_bill: "Approved payment by main category",
  variations: "Variations",
  ps: "Provisional sums",
  pc: "Prime cost sums",
  cost: "Cost performance",
  cashflow: "Cash flow & S-curve",
  subcontractors: "Subcontractors",
  claims: "Claims, EOT & risks",
  other: "Other information",
  compared: "Projects compared",
};
export const TILE_KIND_LABELS: Record<TileKind, string> = { money: "Amount", ratio: "Ratio", pct: "Percentage", count: "Count" };
export const ALERT_LEVEL_LABELS: Record<AlertLevel, string> = { bad: "Serious", warn: "Warning", info: "Note" };

export const KIND_LABELS: Record<Kind, string> = {
  text: "Text",
  long: "Long text",
  date: "Date",
  money: "Money",
  pct: "Percentage",
  int: "Whole number",
  select: "Choice",
};

export const REPORT_KEY_LABELS: Record<ReportKey, string> = {
  boq: "Bill of quantities",
  boq_summary: "BOQ summary by bill",
  ipc: "Interim payment certificate",
  ipc_items: "Payment application \u2014 item valuation",
  ipc_calendar: "IPA / IPC calendar",
  payment_log: "Payment log",
  vo_register: "Variation register",
  vo_detail: "Variations \u2014 line detail",
  ps_statement: "Provisional and prime cost sums statement",
  milestones: "Milestone schedule",
  engineering: "Engineering services \u2014 stage progress",
  final_account: "Final account statement",
  irs: "Inspection request log",
  sheets: "Measurement sheets",
  expenses: "Expenses (actual cost)",
  subcontracts: "Subcontract summary",
  sc_statements: "Subcontract statements",
  cash_flow: "Cash flow (gross & net)",
  earned_value: "Curves & earned value",
  cvr: "Cost value reconciliation",
  cost_report: "Cost report by bill",
  cost_category: "Cost report by cost category",
  health_check: "Schedule health check",
  issues: "Issues list",
  reg_risk: "Risk & opportunity register",
  reg_claims: "Claims & EOT register",
  reg_bonds: "Bonds, guarantees & insurances",
  reg_tenders: "Tender register",
  reg_clarifications: "Tender clarifications register",
  reg_dayworks: "Dayworks register",
  reg_contra: "Contra-charges register",
  reg_commitments: "Commitments register",
  reg_priceadj: "Price adjustment",
  notices: "Contractual notices log",
  tender: "Tender adjudication",
  quotations: "Quotation comparison summary",
  rate_analyses: "Rate analyses",
  commercial_audit: "Commercial audit report",
};

export const REPORT_COL_KIND_LABELS: Record<ReportColKind, string> = {
  text: "Text",
  money: "Money",
  number: "Number",
  pct: "Percentage",
  date: "Date",
};

export const REPORT_LANG_LABELS: Record<ReportLang, string> = { en: "English", ar: "Arabic" };

export const EXPORT_FORMAT_LABELS: Record<ExportFormat, string> = { pdf: "PDF", xlsx: "Excel" };
// The page setup's paper and orientation words, which travel as text.
export const PAPER_LABELS: Record<string, string> = { a4: "A4", a3: "A3", "us-letter": "US letter" };
export const ORIENTATION_LABELS: Record<string, string> = { auto: "As the report asks", portrait: "Portrait", landscape: "Landscape" };

// QS tasks: the kinds a task is given and how it repeats, kept as text by
// the back end; and what a calendar entry stands for.
export type QsTaskKind = "task" | "meeting" | "submission" | "payment" | "other";
export const QS_TASK_KINDS: readonly QsTaskKind[] = ["task", "meeting", "submission", "payment", "other"];
export const QS_TASK_KIND_LABELS: Record<QsTaskKind, string> = {
  task: "Task",
  meeting: "Meeting",
  submission: "Submission",
  payment: "Payment",
  other: "Other",
};
export type QsRepeat = "none" | "weekly" | "monthly" | "quarterly";
export const QS_REPEATS: readonly QsRepeat[] = ["none", "weekly", "monthly", "quarterly"];
export const QS_REPEAT_LABELS: Record<QsRepeat, string> = { none: "Once", weekly: "Weekly", monthly: "Monthly", quarterly: "Quarterly" };
export type AgendaKind = "task" | "ipa" | "ipc" | "payment" | "notice";
export const AGENDA_KIND_LABELS: Record<AgendaKind, string> = {
  task: "Task",
  ipa: "IPA due",
  ipc: "IPC due",
  payment: "Payment due",
  notice: "Time-bar",
};
// The side of two applications a comparison reads.
export type CompareBasis = "applied" | "certified";
export const COMPARE_BASES: readonly CompareBasis[] = ["applied", "certified"];
export const COMPARE_BASIS_LABELS: Record<CompareBasis, string> = { applied: "Applied", certified: "Certified" };

// ---- every enumeration's table ----

type LabelTables = { [K in EnumerationName]: Record<(typeof ENUMERATIONS)[K][number], string> };

export const ENUMERATION_LABELS: LabelTables = {
  Access: ACCESS_LABELS,
  AlertLevel: ALERT_LEVEL_LABELS,
  AnalysisLineKind: ANALYSIS_LINE_KIND_LABELS,
  ApplicationStatus: APPLICATION_STATUS_LABELS,
  AuditArea: AUDIT_AREA_LABELS,
  AuditSeverity: AUDIT_SEVERITY_LABELS,
  BaselineChange: BASELINE_CHANGE_LABELS,
  BillKind: BILL_KIND_LABELS,
  ColKind: COL_KIND_LABELS,
  ContractType: CONTRACT_TYPE_LABELS,
  CostReportGroup: COST_REPORT_GROUP_LABELS,
  CurveShape: CURVE_SHAPE_LABELS,
  CurveSource: CURVE_SOURCE_LABELS,
  CutoffRule: CUTOFF_RULE_LABELS,
  DashboardInputKind: DASHBOARD_INPUT_KIND_LABELS,
  DeliverableStatus: DELIVERABLE_STATUS_LABELS,
  DraftSource: DRAFT_SOURCE_LABELS,
  Edition: EDITION_LABELS,
  ExpenseStatus: EXPENSE_STATUS_LABELS,
  ExportFormat: EXPORT_FORMAT_LABELS,
  FindingSeverity: FINDING_SEVERITY_LABELS,
  FlagLevel: FLAG_LEVEL_LABELS,
  IrStatus: IR_STATUS_LABELS,
  IssueKind: ISSUE_KIND_LABELS,
  IssueLevel: ISSUE_LEVEL_LABELS,
  IssueStatus: ISSUE_STATUS_LABELS,
  JobKind: JOB_KIND_LABELS,
  JobStatus: JOB_STATUS_LABELS,
  Kind: KIND_LABELS,
  MapBy: MAP_BY_LABELS,
  MemberRole: MEMBER_ROLE_LABELS,
  NoticeStatus: NOTICE_STATUS_LABELS,
  Overdue: OVERDUE_LABELS,
  PackageStatus: PACKAGE_STATUS_LABELS,
  PeriodAction: PERIOD_ACTION_LABELS,
  PositionUnit: POSITION_UNIT_LABELS,
  PrecedenceSource: PRECEDENCE_SOURCE_LABELS,
  ProjectStatus: PROJECT_STATUS_LABELS,
  RegisterKey: REGISTER_KEY_LABELS,
  ReportColKind: REPORT_COL_KIND_LABELS,
  ReportKey: REPORT_KEY_LABELS,
  ReportLang: REPORT_LANG_LABELS,
  ScCertAction: SC_CERT_ACTION_LABELS,
  ScCertStatus: SC_CERT_STATUS_LABELS,
  ScPaymentKind: SC_PAYMENT_KIND_LABELS,
  SectionKey: SECTION_KEY_LABELS,
  SheetStatus: SHEET_STATUS_LABELS,
  SubcontractStatus: SUBCONTRACT_STATUS_LABELS,
  SumKind: SUM_KIND_LABELS,
  TileKind: TILE_KIND_LABELS,
  TimeBarState: TIME_BAR_STATE_LABELS,
  UdfKind: UDF_KIND_LABELS,
  ValuationBasis: VALUATION_BASIS_LABELS,
  VariationStatus: VARIATION_STATUS_LABELS,
  VoAction: VO_ACTION_LABELS,
  VoIntegration: VO_INTEGRATION_LABELS,
  VoLineMode: VO_LINE_MODE_LABELS,
  Which: WHICH_LABELS,
  WorkLine: WORK_LINE_LABELS,
  WindowKey: WINDOW_KEY_LABELS,
};
