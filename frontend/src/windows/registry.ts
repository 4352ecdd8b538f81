// The windows by module key: every key has its window, which the type holds
// to.
import type { ComponentType } from "react";
import type { WindowKey } from "../generated/bindings";
import { AttendanceWindow } from "./attendance/AttendanceWindow";
import { BillsWindow } from "./bills/BillsWindow";
import { CodesWindow } from "./codes/CodesWindow";
import { DashboardWindow } from "./dashboard/DashboardWindow";
import { ExpensesWindow } from "./expenses/ExpensesWindow";
import { BoqWindow } from "./boq/BoqWindow";
import { MilestonesWindow } from "./milestones/MilestonesWindow";
import { SubcontractsWindow } from "./subcontracts/SubcontractsWindow";
import { ProjectsWindow } from "./projects/ProjectsWindow";
import { SumsWindow } from "./sums/SumsWindow";
import { PricingWindow } from "./pricing/PricingWindow";
import { TenderWindow } from "./tender/TenderWindow";
import { ScheduleWindow } from "./schedule/ScheduleWindow";
import { RegistersWindow } from "./registers/RegistersWindow";
import type { WindowProps } from "../lib/shellApi";
import { UsersWindow } from "./users/UsersWindow";
import { VariationsWindow } from "./variations/VariationsWindow";
import { RateAnalysisWindow } from "./rates/RateAnalysisWindow";
import { QuotationsWindow } from "./quotations/QuotationsWindow";
import { TimeDistWindow } from "./timedist/TimeDistWindow";
import { CashFlowWindow } from "./cashflow/CashFlowWindow";
import { MeasurementWindow } from "./measurement/MeasurementWindow";
import { EngineeringWindow } from "./engineering/EngineeringWindow";
import { CurvesWindow } from "./curves/CurvesWindow";
import { HealthWindow } from "./health/HealthWindow";
import { PaymentApplicationsWindow } from "./valuation/PaymentApplicationsWindow";
import { PaymentLogWindow } from "./valuation/PaymentLogWindow";
import { ValuationBasisWindow } from "./valuation/ValuationBasisWindow";
import { IpcCalendarWindow } from "./valuation/IpcCalendarWindow";
import { NoticesWindow } from "./notices/NoticesWindow";
import { CvrWindow } from "./control/CvrWindow";
import { CostReportWindow } from "./control/CostReportWindow";
import { ThresholdsWindow } from "./control/ThresholdsWindow";
import { AuditWindow } from "./control/AuditWindow";
import { QsCalendarWindow } from "./tasks/QsCalendarWindow";
import { OpenProjectsWindow } from "./tasks/OpenProjectsWindow";
import { RoleChecklistWindow, UserGuideWindow } from "./guide/GuideWindows";
import { ReportsWindow } from "./reports/ReportsWindow";
import { TakeoverWindow } from "./takeover/TakeoverWindow";
import { DocumentsWindow } from "./documents/DocumentsWindow";
import { AskAiWindow } from "./assistant/AskAiWindow";

const built: Record<WindowKey, ComponentType<WindowProps>> = {
  boq: BoqWindow,
  projects: ProjectsWindow,
  users: UsersWindow,
  bills: BillsWindow,
  codes: CodesWindow,
  ps_sums: SumsWindow,
  milestone_payments: MilestonesWindow,
  subcontractors: SubcontractsWindow,
  tender: TenderWindow,
  boq_pricing: PricingWindow,
  variations: VariationsWindow,
  attendance: AttendanceWindow,
  expenses: ExpensesWindow,
  schedule_import: ScheduleWindow,
  registers: RegistersWindow,
  rate_analysis: RateAnalysisWindow,
  quotations: QuotationsWindow,
  time_distribution: TimeDistWindow,
  cash_flow: CashFlowWindow,
  measurement: MeasurementWindow,
  engineering_bill: EngineeringWindow,
  curves: CurvesWindow,
  health_check: HealthWindow,
  payment_applications: PaymentApplicationsWindow,
  payment_log: PaymentLogWindow,
  valuation_basis: ValuationBasisWindow,
  ipc_calendar: IpcCalendarWindow,
  notices: NoticesWindow,
  cvr: CvrWindow,
  cost_report: CostReportWindow,
  thresholds: ThresholdsWindow,
  commercial_audit: AuditWindow,
  dashboard: DashboardWindow,
  qs_calendar: QsCalendarWindow,
  open_projects: OpenProjectsWindow,
  role_checklist: RoleChecklistWindow,
  user_guide: UserGuideWindow,
  reports: ReportsWindow,
  takeover: TakeoverWindow,
  project_from_documents: DocumentsWindow,
  ask_ai: AskAiWindow,
};

export function windowFor(moduleKey: WindowKey): ComponentType<WindowProps> {
  return built[moduleKey];
}
