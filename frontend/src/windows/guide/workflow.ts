// The work of a contract from set-up to the final account, window by window
// in the order it is done: what to do in each window, what it needs first
// and what it gives the windows after it. The role task checklist takes its
// lines from here and the user guide walks the whole of it. Every window of
// the catalogue is here once, except the checklist and the guide themselves.
import type { ReportKey, WindowKey } from "../../generated/bindings";
import type { WorkflowPhase } from "../../lib/labels";

export interface WorkflowStep {
  window: WindowKey;
  phase: WorkflowPhase;
  // What to do there, in one line.
  todo: string;
  // The line for a user who may only read the window, where `todo` asks for changes.
  readTodo?: string;
  // Where `todo` names work beyond the window (saving under another
  // window's access, building one report), the line for a user who cannot
  // reach it, whom the checklist never sends to what is out of reach.
  beyond?: { write?: WindowKey; report?: ReportKey; todo: string };
  needs: string;
  gives: string;
}

// What each phase is about, as the guide opens it.
export const PHASE_INTROS: Record<WorkflowPhase, string> = {
  setup: "Before anything else: the team, the project and what it is sorted by.",
  precontract: "The tender: the bills of quantities priced from rates and quotations, with the markups on top.",
  contract: "Once the contract is signed: its terms, the programme and the value planned month by month.",
  measure: "Month by month, on site: what was done and what it cost.",
  value: "Each month: the work done valued, applied for, certified and paid, for the project and its subcontracts.",
  control: "All along: change, notices and claims kept in hand, and cost held against value.",
  closeout: "At the end: the account checked for money at risk and the final statement issued.",
};

export const WORKFLOW: readonly WorkflowStep[] = [
  {
    window: "users",
    phase: "setup",
    todo: "Add the team's users and give each the roles their work needs.",
    needs: "An administrator's sign-in.",
    gives: "Sign-ins, each opening the windows of its roles.",
  },
  {
    window: "projects",
    phase: "setup",
    todo: "Create the project in the EPS, give it its members, and open it.",
    readTodo: "Find your project in the EPS and open it.",
    needs: "A place in the EPS; the project's code, name, client and currency.",
    gives: "The project, open for every window that works on one.",
  },
  {
    window: "project_from_documents",
    phase: "setup",
    todo: "Start a new project from its contract PDF, BOQ file and schedule in one go.",
    needs: "At least one of: the contract PDF, the BOQ as a workbook or PDF, the XER schedule.",
    gives: "A new project with its particulars, bills and schedule, and a report of what was read.",
  },
  {
    window: "takeover",
    phase: "setup",
    todo: "Bring in a running project's history from the takeover workbook.",
    needs: "The project, and the takeover template (downloaded here) filled in.",
    gives: "Past certificates, payments, variations, costs and subcontractors, with what was found wrong.",
  },
  {
    window: "codes",
    phase: "setup",
    todo: "Set up the codes, user-defined fields and responsible persons the BoQ is sorted by, and take baselines.",
    needs: "The project.",
    gives: "Codes that group and filter the BoQ; baselines to compare it with later.",
  },
  {
    window: "bills",
    phase: "precontract",
    todo: "Make the bills and put them in order, each with its kind, valuation basis and numbering rule.",
    readTodo: "See the bills in their order, each with its kind, valuation basis and numbering rule.",
    needs: "The project.",
    gives: "The bills the BoQ's items go in, grouped and valued by.",
  },
  {
    window: "boq",
    phase: "precontract",
    todo: "Import or type the bills of quantities, check them, and keep them up to date.",
    needs: "The project's bills, and the bills of quantities as a workbook or PDF, or typed in.",
    gives: "The BoQ that pricing, valuation, control and reports all read; its workbook.",
  },
  {
    window: "rate_analysis",
    phase: "precontract",
    todo: "Build rates up from labour, plant, material and subcontract lines and adopt them into the BoQ.",
    needs: "The BoQ items; the productivity library.",
    gives: "Analysed rates in the BoQ.",
  },
  {
    window: "quotations",
    phase: "precontract",
    todo: "Compare the suppliers' quotations package by package and adopt the chosen rates into the BoQ.",
    needs: "Packages of BoQ items and the suppliers' prices.",
    gives: "The comparison with each line's lowest rate; adopted rates, with their markup, in the BoQ.",
  },
  {
    window: "boq_pricing",
    phase: "precontract",
    todo: "Price items from the rate library and the assistant's suggestions.",
    needs: "The rate library, typed, imported from workbooks or filled from BoQ items.",
    gives: "Rates accepted into the BoQ as one edit that can be undone.",
  },
  {
    window: "tender",
    phase: "precontract",
    todo: "Set overheads, risk and profit over each bill's direct cost and export the adjudication workbook.",
    needs: "The BoQ priced at direct cost.",
    gives: "The tender total bill by bill; the adjudication workbook.",
  },
  {
    window: "ask_ai",
    phase: "contract",
    todo: "Read the contract's particulars into its terms, or ask the assistant about a project or a document.",
    needs: "The assistant switched on in Tools → AI assistant settings; the contract PDF.",
    gives: "Particulars applied to the contract terms; answers in plain text.",
  },
  {
    window: "ipc_calendar",
    phase: "contract",
    todo: "Set the payment terms and cut-off dates, then follow each application's due dates.",
    beyond: { write: "projects", todo: "Follow each application's due dates under the contract's payment terms and cut-off dates." },
    needs: "The contract's payment terms.",
    gives: "When each application is due at each stage and what is overdue; the calendar workbook.",
  },
  {
    window: "valuation_basis",
    phase: "contract",
    todo: "Check how each item earns its value before the first application.",
    needs: "The bills with their valuation basis.",
    gives: "The items by basis with their BoQ amounts, and the way to the milestones.",
  },
  {
    window: "schedule_import",
    phase: "contract",
    todo: "Import the programme from an XER file, mark the baseline and map the bills to its WBS or activity codes.",
    needs: "The programme as an XER file.",
    gives: "Schedule versions, and the bills' mapping that the time distribution reads.",
  },
  {
    window: "time_distribution",
    phase: "contract",
    todo: "Spread each bill over the months: by hand, by a curve shape or from the schedule.",
    needs: "The BoQ; a mapped schedule to draw from.",
    gives: "The value planned for each month.",
  },
  {
    window: "cash_flow",
    phase: "contract",
    todo: "See the money expected month by month, gross and net, beside what was certified and paid.",
    needs: "The planned value and the contract's payment terms.",
    gives: "The cash-flow forecast.",
  },
  {
    window: "measurement",
    phase: "measure",
    todo: "Record the inspection requests and measure the work done on measurement sheets.",
    needs: "The BoQ items; inspection requests typed or imported from a workbook.",
    gives: "The quantities measured to each cut-off, which the draft application takes.",
  },
  {
    window: "attendance",
    phase: "measure",
    todo: "Type the month's staff attendance, day by day.",
    needs: "The positions with their rates, and the staff in each.",
    gives: "The month's value per position, which the draft application takes for time-charge items.",
  },
  {
    window: "expenses",
    phase: "measure",
    todo: "Book actual costs by date to a cost category and, where it applies, to a BoQ item.",
    needs: "The cost categories.",
    gives: "The actual cost that the CVR, the cost report and the curves read, and the value of cost-plus items.",
  },
  {
    window: "qs_calendar",
    phase: "value",
    todo: "Plan the month's QS tasks and watch their due dates, reminders and time-bars.",
    needs: "The project; its applications and notices give their own dates.",
    gives: "The month's calendar of tasks and deadlines, each marked done or not.",
  },
  {
    window: "payment_applications",
    phase: "value",
    todo: "Open the month's application, update the draft from its sources, then submit and certify it.",
    readTodo: "Check what each application applies for and what was certified.",
    needs: "The BoQ; the measurement, attendance, expenses, milestones and subcontracts the draft is updated from.",
    gives: "The interim application and certificate; the certificate workbook.",
  },
  {
    window: "milestone_payments",
    phase: "value",
    todo: "Claim the milestones reached in the draft application and certify them in the submitted one.",
    needs: "The milestones, each linked to its BoQ items.",
    gives: "Each milestone's value applied and certified.",
  },
  {
    window: "engineering_bill",
    phase: "value",
    todo: "Earn the design fee stage by stage through the deliverables done by each cut-off.",
    needs: "The fee with its stages and deliverables, typed or imported from a fee schedule.",
    gives: "The stages' items in the BoQ and what each stage has earned.",
  },
  {
    window: "ps_sums",
    phase: "value",
    todo: "Record the instructions against provisional and prime-cost sums and watch them against their allowance.",
    needs: "The sums in the BoQ.",
    gives: "The statement of the sums at a cut-off, with overruns marked.",
  },
  {
    window: "subcontractors",
    phase: "value",
    todo: "Let the subcontracts, certify the subcontractors' applications and record what is paid to them.",
    needs: "The subcontractor directory; the BoQ items assigned to each subcontract.",
    gives: "Subcontract certificates and their workbook; their values pushed into the draft application.",
  },
  {
    window: "payment_log",
    phase: "value",
    todo: "Record each payment received against its certified application and follow what is outstanding.",
    needs: "Certified applications.",
    gives: "What each application was paid and what is still outstanding.",
  },
  {
    window: "variations",
    phase: "control",
    todo: "Raise each variation, price its lines and take it to approval, which writes its lines into the BoQ.",
    needs: "The instruction or change, and the rates to value it.",
    gives: "The VO register and its workbook; approved lines in the BoQ.",
  },
  {
    window: "notices",
    phase: "control",
    todo: "Draft the contractual notices from the templates and send them before their time-bars.",
    needs: "The notice templates (Enterprise → Notice templates) and the event's date.",
    gives: "Notices with their time-bars, and their letters.",
  },
  {
    window: "registers",
    phase: "control",
    todo: "Keep the commercial registers up to date: risks, claims and EOT, bonds, dayworks, contra-charges and the rest.",
    needs: "The project's events and documents.",
    gives: "Nine registers with their warnings and money totals, and their workbooks.",
  },
  {
    window: "thresholds",
    phase: "control",
    todo: "Set the CPI, SPI, VO-age and notice-period thresholds and work through the issues they raise.",
    needs: "The earned-value indices, and the variations, notices, registers, sums, applications and subcontracts the issues come from.",
    gives: "Issues, each with its status, assignee and note.",
  },
  {
    window: "cvr",
    phase: "control",
    todo: "Reconcile the value certified with the actual cost to a cut-off, bill by bill, with the forecast at completion.",
    needs: "Certified applications and booked expenses.",
    gives: "The cost/value reconciliation.",
  },
  {
    window: "cost_report",
    phase: "control",
    todo: "Report budget, committed, actual and forecast cost to a cut-off, by bill or by cost category.",
    needs: "The BoQ, the subcontracts and the expenses.",
    gives: "The cost report.",
  },
  {
    window: "curves",
    phase: "control",
    todo: "Compare the planned value with value certified, actual cost and payments, and store each month's performance.",
    needs: "The time distribution, the certificates, expenses and payments.",
    gives: "Earned-value curves and the indices the thresholds test; chosen months stored as period performance.",
  },
  {
    window: "health_check",
    phase: "control",
    todo: "Grade the schedule's quality, and compare two applications line by line.",
    needs: "An imported schedule; two applications.",
    gives: "The schedule's health checks; the forensic comparison.",
  },
  {
    window: "dashboard",
    phase: "control",
    todo: "Review the key figures, alerts and commentary of one or several projects, and export them.",
    needs: "The projects' figures; the manual inputs, typed or uploaded.",
    gives: "The cost dashboard and its workbook.",
  },
  {
    window: "open_projects",
    phase: "control",
    todo: "Compare the bills of every open project side by side, with totals per currency.",
    needs: "The projects, open.",
    gives: "The consolidated BoQ.",
  },
  {
    window: "commercial_audit",
    phase: "closeout",
    todo: "Audit the account for money at risk: revenue, final account, subcontractors, PS/PC sums and dayworks.",
    needs: "The project's applications, variations, subcontracts and sums.",
    gives: "Findings with the amount at risk, the narrative and the audit report.",
  },
  {
    window: "reports",
    phase: "closeout",
    todo: "Print the final account statement, and any other report, as PDF or workbook.",
    beyond: { report: "final_account", todo: "Print the reports of your work as PDF or workbook." },
    needs: "The project's figures; the page setup.",
    gives: "The reports as PDF and workbooks.",
  },
];
