// The commands whose areas are not built yet. Their rows and argument records
// are final, so the front end's bindings are; each answers "This command is
// not available yet." once its arguments are read and its gate passed. An
// area that lands moves its rows and records into its own file.
#include "commands/areas.h"
#include "commands/command.h"
#include "domain/admin/project_records.h"
#include "domain/reports/report.h"
#include "import/import_preview.h"

namespace corvane {

// Turns field lists into argument records and those records into rows of the command table. Each
// field list is a macro of F(type, member, key) entries; CVZ_ARGS makes a record from it, and
// add_pending_commands appends one CommandSpec per command through pending<record, result>. The
// records have to come before the function, because a row names its record as a template argument;
// rows without arguments use NoArgs instead. The caller's vector t is the only state touched, and
// it grows in the order the rows are written.
#define COPY_PROJECT_ARGS(F)   \
  F(int32_t, id, "id")         \
  F(std::string, code, "code") \
  F(std::string, name, "name")
// The field list is passed by its bare name. A function-like macro with no parentheses after it is
// not expanded, so CVZ_ARGS can apply it to an F of its own. With an F that declares a member, for
// example, this list gives int32_t id, std::string code and std::string name. The last field has
// no trailing backslash, since one would pull this line into the macro. Macro names ignore the
// namespace and last to the end of the translation unit, so each list needs its own name.
CVZ_ARGS(CopyProjectArgs, COPY_PROJECT_ARGS)

#define EXPORT_IPC_EXCEL_ARGS(F)    \
  F(int32_t, period_id, "periodId") \
  F(std::string, path, "path")
CVZ_ARGS(ExportIpcExcelArgs, EXPORT_IPC_EXCEL_ARGS)

#define EXPORT_CALENDAR_EXCEL_ARGS(F) \
  F(int32_t, project_id, "projectId") \
  F(std::string, path, "path")
CVZ_ARGS(ExportCalendarExcelArgs, EXPORT_CALENDAR_EXCEL_ARGS)

#define LIST_IRS_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(ListIrsArgs, LIST_IRS_ARGS)

#define SAVE_IR_ARGS(F)               \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(AnyObject, ir, "ir")
CVZ_ARGS(SaveIrArgs, SAVE_IR_ARGS)

#define DELETE_IR_ARGS(F) \
  F(int32_t, id, "id")    \
  F(int32_t, version, "version")
CVZ_ARGS(DeleteIrArgs, DELETE_IR_ARGS)

#define IMPORT_IRS_ARGS(F)            \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(std::string, path, "path")
CVZ_ARGS(ImportIrsArgs, IMPORT_IRS_ARGS)

#define LIST_SHEETS_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(ListSheetsArgs, LIST_SHEETS_ARGS)

#define SAVE_SHEET_ARGS(F)            \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(AnyObject, sheet, "sheet")
CVZ_ARGS(SaveSheetArgs, SAVE_SHEET_ARGS)

#define DELETE_SHEET_ARGS(F) \
  F(int32_t, id, "id")       \
  F(int32_t, version, "version")
CVZ_ARGS(DeleteSheetArgs, DELETE_SHEET_ARGS)

#define UPDATE_DRAFT_ARGS(F)        \
  F(int32_t, period_id, "periodId") \
  F(int32_t, version, "version")    \
  F(Json, source, "source")
CVZ_ARGS(UpdateDraftArgs, UPDATE_DRAFT_ARGS)

#define ATTENDANCE_MONTH_ARGS(F)      \
  F(int32_t, project_id, "projectId") \
  F(std::string, month, "month")
CVZ_ARGS(AttendanceMonthArgs, ATTENDANCE_MONTH_ARGS)

#define SAVE_POSITION_ARGS(F)         \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(AnyObject, position, "position")
CVZ_ARGS(SavePositionArgs, SAVE_POSITION_ARGS)

#define SAVE_STAFF_ARGS(F)            \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(AnyObject, staff, "staff")
CVZ_ARGS(SaveStaffArgs, SAVE_STAFF_ARGS)

#define DELETE_STAFF_ARGS(F) \
  F(int32_t, id, "id")       \
  F(int32_t, version, "version")
CVZ_ARGS(DeleteStaffArgs, DELETE_STAFF_ARGS)

#define SET_ATTENDANCE_ARGS(F)        \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(Json, edits, "edits")
CVZ_ARGS(SetAttendanceArgs, SET_ATTENDANCE_ARGS)

#define LIST_EXPENSES_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(ListExpensesArgs, LIST_EXPENSES_ARGS)

#define COST_CATEGORIES_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(CostCategoriesArgs, COST_CATEGORIES_ARGS)

#define SAVE_EXPENSE_ARGS(F)          \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(AnyObject, expense, "expense")
CVZ_ARGS(SaveExpenseArgs, SAVE_EXPENSE_ARGS)

#define DELETE_EXPENSE_ARGS(F) \
  F(int32_t, id, "id")         \
  F(int32_t, version, "version")
CVZ_ARGS(DeleteExpenseArgs, DELETE_EXPENSE_ARGS)

#define LIST_VARIATIONS_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(ListVariationsArgs, LIST_VARIATIONS_ARGS)

#define GET_VARIATION_ARGS(F) F(int32_t, id, "id")
CVZ_ARGS(GetVariationArgs, GET_VARIATION_ARGS)

#define SAVE_VARIATION_ARGS(F)        \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(AnyObject, header, "header")
CVZ_ARGS(SaveVariationArgs, SAVE_VARIATION_ARGS)

#define SAVE_VO_LINE_ARGS(F)              \
  F(int32_t, variation_id, "variationId") \
  F(int32_t, version, "version")          \
  F(AnyObject, line, "line")
CVZ_ARGS(SaveVoLineArgs, SAVE_VO_LINE_ARGS)

#define DELETE_VO_LINE_ARGS(F) \
  F(int32_t, id, "id")         \
  F(int32_t, version, "version")
CVZ_ARGS(DeleteVoLineArgs, DELETE_VO_LINE_ARGS)

#define TRANSITION_VO_ARGS(F)      \
  F(int32_t, id, "id")             \
  F(int32_t, version, "version")   \
  F(std::string, action, "action") \
  F(std::optional<std::string>, on, "on")
CVZ_ARGS(TransitionVoArgs, TRANSITION_VO_ARGS)

#define LIST_SUMS_ARGS(F)             \
  F(int32_t, project_id, "projectId") \
  F(std::optional<std::string>, cutoff, "cutoff")
CVZ_ARGS(ListSumsArgs, LIST_SUMS_ARGS)

#define LIST_INSTRUCTIONS_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(ListInstructionsArgs, LIST_INSTRUCTIONS_ARGS)

#define SAVE_INSTRUCTION_ARGS(F)      \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(AnyObject, instruction, "instruction")
CVZ_ARGS(SaveInstructionArgs, SAVE_INSTRUCTION_ARGS)

#define DELETE_INSTRUCTION_ARGS(F) \
  F(int32_t, id, "id")             \
  F(int32_t, version, "version")
CVZ_ARGS(DeleteInstructionArgs, DELETE_INSTRUCTION_ARGS)

#define LIST_MILESTONES_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(ListMilestonesArgs, LIST_MILESTONES_ARGS)

#define SAVE_MILESTONE_ARGS(F)        \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(AnyObject, milestone, "milestone")
CVZ_ARGS(SaveMilestoneArgs, SAVE_MILESTONE_ARGS)

#define DELETE_MILESTONE_ARGS(F) \
  F(int32_t, id, "id")           \
  F(int32_t, version, "version")
CVZ_ARGS(DeleteMilestoneArgs, DELETE_MILESTONE_ARGS)

#define CLAIM_MILESTONE_ARGS(F)  \
  F(int32_t, id, "id")           \
  F(int32_t, version, "version") \
  F(Json, which, "which")        \
  F(bool, confirm, "confirm")
CVZ_ARGS(ClaimMilestoneArgs, CLAIM_MILESTONE_ARGS)

#define GET_ENG_ARGS(F)               \
  F(int32_t, project_id, "projectId") \
  F(std::optional<std::string>, cutoff, "cutoff")
CVZ_ARGS(GetEngArgs, GET_ENG_ARGS)

#define SAVE_ENG_SETTINGS_ARGS(F)     \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(std::string, fee, "fee")          \
  F(std::string, sub_pct, "subPct")   \
  F(std::string, appr_pct, "apprPct")
CVZ_ARGS(SaveEngSettingsArgs, SAVE_ENG_SETTINGS_ARGS)

#define APPLY_STAGE_TEMPLATE_ARGS(F)  \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")
CVZ_ARGS(ApplyStageTemplateArgs, APPLY_STAGE_TEMPLATE_ARGS)

#define SAVE_STAGE_ARGS(F)            \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(AnyObject, stage, "stage")
CVZ_ARGS(SaveStageArgs, SAVE_STAGE_ARGS)

#define DELETE_STAGE_ARGS(F) \
  F(int32_t, id, "id")       \
  F(int32_t, version, "version")
CVZ_ARGS(DeleteStageArgs, DELETE_STAGE_ARGS)

#define SAVE_DELIVERABLE_ARGS(F) \
  F(int32_t, version, "version") \
  F(AnyObject, deliverable, "deliverable")
CVZ_ARGS(SaveDeliverableArgs, SAVE_DELIVERABLE_ARGS)

#define DELETE_DELIVERABLE_ARGS(F) \
  F(int32_t, id, "id")             \
  F(int32_t, version, "version")
CVZ_ARGS(DeleteDeliverableArgs, DELETE_DELIVERABLE_ARGS)

#define BUILD_ENG_BILL_ARGS(F)        \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")
CVZ_ARGS(BuildEngBillArgs, BUILD_ENG_BILL_ARGS)

#define IMPORT_FEE_SCHEDULE_ARGS(F)   \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(std::string, path, "path")
CVZ_ARGS(ImportFeeScheduleArgs, IMPORT_FEE_SCHEDULE_ARGS)

#define EXPORT_VO_REGISTER_ARGS(F)    \
  F(int32_t, project_id, "projectId") \
  F(std::string, path, "path")
CVZ_ARGS(ExportVoRegisterArgs, EXPORT_VO_REGISTER_ARGS)

#define SAVE_SUBCONTRACTOR_ARGS(F) F(AnyObject, subcontractor, "subcontractor")
CVZ_ARGS(SaveSubcontractorArgs, SAVE_SUBCONTRACTOR_ARGS)

#define DELETE_SUBCONTRACTOR_ARGS(F) F(int32_t, id, "id")
CVZ_ARGS(DeleteSubcontractorArgs, DELETE_SUBCONTRACTOR_ARGS)

#define LIST_SUBCONTRACTS_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(ListSubcontractsArgs, LIST_SUBCONTRACTS_ARGS)

#define GET_SUBCONTRACT_ARGS(F) F(int32_t, id, "id")
CVZ_ARGS(GetSubcontractArgs, GET_SUBCONTRACT_ARGS)

#define SUBCONTRACT_DEFAULTS_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(SubcontractDefaultsArgs, SUBCONTRACT_DEFAULTS_ARGS)

#define SAVE_SUBCONTRACT_ARGS(F)      \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(AnyObject, subcontract, "subcontract")
CVZ_ARGS(SaveSubcontractArgs, SAVE_SUBCONTRACT_ARGS)

#define DELETE_SUBCONTRACT_ARGS(F) \
  F(int32_t, id, "id")             \
  F(int32_t, version, "version")
CVZ_ARGS(DeleteSubcontractArgs, DELETE_SUBCONTRACT_ARGS)

#define SAVE_SC_LINE_ARGS(F)                  \
  F(int32_t, subcontract_id, "subcontractId") \
  F(int32_t, version, "version")              \
  F(AnyObject, line, "line")
CVZ_ARGS(SaveScLineArgs, SAVE_SC_LINE_ARGS)

#define ASSIGN_SC_ITEMS_ARGS(F)                        \
  F(int32_t, subcontract_id, "subcontractId")          \
  F(int32_t, version, "version")                       \
  F(std::vector<int32_t>, item_ids, "itemIds")         \
  F(std::optional<std::string>, split_pct, "splitPct") \
  F(std::optional<std::string>, split_qty, "splitQty")
CVZ_ARGS(AssignScItemsArgs, ASSIGN_SC_ITEMS_ARGS)

#define DELETE_SC_LINE_ARGS(F) \
  F(int32_t, id, "id")         \
  F(int32_t, version, "version")
CVZ_ARGS(DeleteScLineArgs, DELETE_SC_LINE_ARGS)

#define GET_SC_CERT_ARGS(F) F(int32_t, id, "id")
CVZ_ARGS(GetScCertArgs, GET_SC_CERT_ARGS)

#define START_SC_CERT_ARGS(F)                 \
  F(int32_t, subcontract_id, "subcontractId") \
  F(int32_t, version, "version")              \
  F(std::string, cutoff, "cutoff")
CVZ_ARGS(StartScCertArgs, START_SC_CERT_ARGS)

#define SET_SC_CERT_QUANTITIES_ARGS(F) \
  F(int32_t, id, "id")                 \
  F(int32_t, version, "version")       \
  F(Json, edits, "edits")
CVZ_ARGS(SetScCertQuantitiesArgs, SET_SC_CERT_QUANTITIES_ARGS)

#define SET_SC_CERT_VALUES_ARGS(F)    \
  F(int32_t, id, "id")                \
  F(int32_t, version, "version")      \
  F(std::string, mos, "mos")          \
  F(std::string, ded, "ded")          \
  F(std::string, ded_note, "dedNote") \
  F(std::string, reference, "reference")
CVZ_ARGS(SetScCertValuesArgs, SET_SC_CERT_VALUES_ARGS)

#define TRANSITION_SC_CERT_ARGS(F) \
  F(int32_t, id, "id")             \
  F(int32_t, version, "version")   \
  F(std::string, action, "action") \
  F(std::optional<std::string>, on, "on")
CVZ_ARGS(TransitionScCertArgs, TRANSITION_SC_CERT_ARGS)

#define SAVE_SC_PAYMENT_ARGS(F)               \
  F(int32_t, subcontract_id, "subcontractId") \
  F(int32_t, version, "version")              \
  F(AnyObject, payment, "payment")
CVZ_ARGS(SaveScPaymentArgs, SAVE_SC_PAYMENT_ARGS)

#define DELETE_SC_PAYMENT_ARGS(F) \
  F(int32_t, id, "id")            \
  F(int32_t, version, "version")
CVZ_ARGS(DeleteScPaymentArgs, DELETE_SC_PAYMENT_ARGS)

#define PUSH_SUBCONTRACTS_TO_IPC_ARGS(F) \
  F(int32_t, project_id, "projectId")    \
  F(int32_t, version, "version")
CVZ_ARGS(PushSubcontractsToIpcArgs, PUSH_SUBCONTRACTS_TO_IPC_ARGS)

#define VERIFY_SC_APPLICATION_ARGS(F)             \
  F(int32_t, subcontract_id, "subcontractId")     \
  F(std::optional<std::string>, cutoff, "cutoff") \
  F(std::string, path, "path")
CVZ_ARGS(VerifyScApplicationArgs, VERIFY_SC_APPLICATION_ARGS)

#define EXPORT_SC_CERT_EXCEL_ARGS(F) \
  F(int32_t, id, "id")               \
  F(std::string, path, "path")
CVZ_ARGS(ExportScCertExcelArgs, EXPORT_SC_CERT_EXCEL_ARGS)

#define GET_TENDER_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(GetTenderArgs, GET_TENDER_ARGS)

#define SAVE_TENDER_ARGS(F)                     \
  F(int32_t, project_id, "projectId")           \
  F(int32_t, version, "version")                \
  F(std::string, overheads_pct, "overheadsPct") \
  F(std::string, risk_pct, "riskPct")           \
  F(std::string, profit_pct, "profitPct")       \
  F(std::string, notes, "notes")
CVZ_ARGS(SaveTenderArgs, SAVE_TENDER_ARGS)

#define SAVE_TENDER_MARKUP_ARGS(F)                             \
  F(int32_t, project_id, "projectId")                          \
  F(int32_t, version, "version")                               \
  F(int32_t, bill_id, "billId")                                \
  F(std::optional<std::string>, overheads_pct, "overheadsPct") \
  F(std::optional<std::string>, risk_pct, "riskPct")           \
  F(std::optional<std::string>, profit_pct, "profitPct")
CVZ_ARGS(SaveTenderMarkupArgs, SAVE_TENDER_MARKUP_ARGS)

#define EXPORT_ADJUDICATION_ARGS(F)   \
  F(int32_t, project_id, "projectId") \
  F(std::string, path, "path")
CVZ_ARGS(ExportAdjudicationArgs, EXPORT_ADJUDICATION_ARGS)

#define SAVE_PRODUCTIVITY_ARGS(F) F(AnyObject, entry, "entry")
CVZ_ARGS(SaveProductivityArgs, SAVE_PRODUCTIVITY_ARGS)

#define DELETE_PRODUCTIVITY_ARGS(F) F(int32_t, id, "id")
CVZ_ARGS(DeleteProductivityArgs, DELETE_PRODUCTIVITY_ARGS)

#define LIST_RATE_ANALYSES_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(ListRateAnalysesArgs, LIST_RATE_ANALYSES_ARGS)

#define GET_RATE_ANALYSIS_ARGS(F) F(int32_t, id, "id")
CVZ_ARGS(GetRateAnalysisArgs, GET_RATE_ANALYSIS_ARGS)

#define NEW_RATE_ANALYSIS_ARGS(F)     \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(int32_t, item_id, "itemId")       \
  F(std::optional<int32_t>, copy_from, "copyFrom")
CVZ_ARGS(NewRateAnalysisArgs, NEW_RATE_ANALYSIS_ARGS)

#define SAVE_RATE_ANALYSIS_ARGS(F)        \
  F(int32_t, id, "id")                    \
  F(int32_t, version, "version")          \
  F(std::string, title, "title")          \
  F(std::string, markup_pct, "markupPct") \
  F(std::string, notes, "notes")
CVZ_ARGS(SaveRateAnalysisArgs, SAVE_RATE_ANALYSIS_ARGS)

#define SAVE_RATE_ANALYSIS_LINE_ARGS(F) \
  F(int32_t, analysis_id, "analysisId") \
  F(int32_t, version, "version")        \
  F(AnyObject, line, "line")
CVZ_ARGS(SaveRateAnalysisLineArgs, SAVE_RATE_ANALYSIS_LINE_ARGS)

#define DELETE_RATE_ANALYSIS_LINE_ARGS(F) \
  F(int32_t, id, "id")                    \
  F(int32_t, version, "version")
CVZ_ARGS(DeleteRateAnalysisLineArgs, DELETE_RATE_ANALYSIS_LINE_ARGS)

#define DELETE_RATE_ANALYSIS_ARGS(F) \
  F(int32_t, id, "id")               \
  F(int32_t, version, "version")
CVZ_ARGS(DeleteRateAnalysisArgs, DELETE_RATE_ANALYSIS_ARGS)

#define ADOPT_RATE_ANALYSIS_ARGS(F) \
  F(int32_t, id, "id")              \
  F(int32_t, version, "version")
CVZ_ARGS(AdoptRateAnalysisArgs, ADOPT_RATE_ANALYSIS_ARGS)

#define LIST_RATE_LIBRARY_ARGS(F) F(std::string, query, "query")
CVZ_ARGS(ListRateLibraryArgs, LIST_RATE_LIBRARY_ARGS)

#define SAVE_LIBRARY_RATE_ARGS(F) F(std::string, rate, "rate")
CVZ_ARGS(SaveLibraryRateArgs, SAVE_LIBRARY_RATE_ARGS)

#define DELETE_LIBRARY_RATE_ARGS(F) F(int32_t, id, "id")
CVZ_ARGS(DeleteLibraryRateArgs, DELETE_LIBRARY_RATE_ARGS)

#define ADD_ITEMS_TO_LIBRARY_ARGS(F)  \
  F(int32_t, project_id, "projectId") \
  F(std::vector<int32_t>, item_ids, "itemIds")
CVZ_ARGS(AddItemsToLibraryArgs, ADD_ITEMS_TO_LIBRARY_ARGS)

#define IMPORT_RATE_LIBRARY_ARGS(F) F(std::string, path, "path")
CVZ_ARGS(ImportRateLibraryArgs, IMPORT_RATE_LIBRARY_ARGS)

#define SUGGEST_RATES_ARGS(F)                                 \
  F(int32_t, project_id, "projectId")                         \
  F(std::optional<std::vector<int32_t>>, item_ids, "itemIds") \
  F(Json, min_confidence, "minConfidence")
CVZ_ARGS(SuggestRatesArgs, SUGGEST_RATES_ARGS)

#define ACCEPT_RATES_ARGS(F)          \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(Json, rates, "rates")
CVZ_ARGS(AcceptRatesArgs, ACCEPT_RATES_ARGS)

#define LIST_QUOTE_PACKAGES_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(ListQuotePackagesArgs, LIST_QUOTE_PACKAGES_ARGS)

#define GET_QUOTE_PACKAGE_ARGS(F) F(int32_t, id, "id")
CVZ_ARGS(GetQuotePackageArgs, GET_QUOTE_PACKAGE_ARGS)

#define SAVE_QUOTE_PACKAGE_ARGS(F)    \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(AnyObject, input, "input")
CVZ_ARGS(SaveQuotePackageArgs, SAVE_QUOTE_PACKAGE_ARGS)

#define DELETE_QUOTE_PACKAGE_ARGS(F) \
  F(int32_t, id, "id")               \
  F(int32_t, version, "version")
CVZ_ARGS(DeleteQuotePackageArgs, DELETE_QUOTE_PACKAGE_ARGS)

#define ADD_QUOTE_ITEMS_ARGS(F)       \
  F(int32_t, package_id, "packageId") \
  F(int32_t, version, "version")      \
  F(std::vector<int32_t>, item_ids, "itemIds")
CVZ_ARGS(AddQuoteItemsArgs, ADD_QUOTE_ITEMS_ARGS)

#define SAVE_QUOTE_LINE_ARGS(F)       \
  F(int32_t, package_id, "packageId") \
  F(int32_t, version, "version")      \
  F(AnyObject, line, "line")
CVZ_ARGS(SaveQuoteLineArgs, SAVE_QUOTE_LINE_ARGS)

#define DELETE_QUOTE_LINE_ARGS(F) \
  F(int32_t, id, "id")            \
  F(int32_t, version, "version")
CVZ_ARGS(DeleteQuoteLineArgs, DELETE_QUOTE_LINE_ARGS)

#define SAVE_QUOTE_SUPPLIER_ARGS(F)   \
  F(int32_t, package_id, "packageId") \
  F(int32_t, version, "version")      \
  F(AnyObject, supplier, "supplier")
CVZ_ARGS(SaveQuoteSupplierArgs, SAVE_QUOTE_SUPPLIER_ARGS)

#define DELETE_QUOTE_SUPPLIER_ARGS(F) \
  F(int32_t, id, "id")                \
  F(int32_t, version, "version")
CVZ_ARGS(DeleteQuoteSupplierArgs, DELETE_QUOTE_SUPPLIER_ARGS)

#define SET_QUOTE_PRICES_ARGS(F)      \
  F(int32_t, package_id, "packageId") \
  F(int32_t, version, "version")      \
  F(Json, edits, "edits")
CVZ_ARGS(SetQuotePricesArgs, SET_QUOTE_PRICES_ARGS)

#define ADOPT_QUOTES_ARGS(F)            \
  F(int32_t, package_id, "packageId")   \
  F(int32_t, version, "version")        \
  F(int32_t, supplier_id, "supplierId") \
  F(std::string, markup_pct, "markupPct")
CVZ_ARGS(AdoptQuotesArgs, ADOPT_QUOTES_ARGS)

#define START_XER_IMPORT_ARGS(F)      \
  F(int32_t, project_id, "projectId") \
  F(std::string, path, "path")
CVZ_ARGS(StartXerImportArgs, START_XER_IMPORT_ARGS)

#define LIST_SCHEDULES_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(ListSchedulesArgs, LIST_SCHEDULES_ARGS)

#define SET_SCHEDULE_BASELINE_ARGS(F) \
  F(int32_t, id, "id")                \
  F(int32_t, version, "version")
CVZ_ARGS(SetScheduleBaselineArgs, SET_SCHEDULE_BASELINE_ARGS)

#define DELETE_SCHEDULE_ARGS(F) \
  F(int32_t, id, "id")          \
  F(int32_t, version, "version")
CVZ_ARGS(DeleteScheduleArgs, DELETE_SCHEDULE_ARGS)

#define GET_SCHEDULE_MAPPING_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(GetScheduleMappingArgs, GET_SCHEDULE_MAPPING_ARGS)

#define SAVE_SCHEDULE_MAPPING_ARGS(F)   \
  F(int32_t, project_id, "projectId")   \
  F(int32_t, version, "version")        \
  F(std::string, map_by, "mapBy")       \
  F(std::string, code_type, "codeType") \
  F(Json, map, "map")
CVZ_ARGS(SaveScheduleMappingArgs, SAVE_SCHEDULE_MAPPING_ARGS)

#define SCHEDULE_HEALTH_CHECK_ARGS(F) \
  F(int32_t, project_id, "projectId") \
  F(std::optional<int32_t>, schedule_id, "scheduleId")
CVZ_ARGS(ScheduleHealthCheckArgs, SCHEDULE_HEALTH_CHECK_ARGS)

#define CURVES_FROM_SCHEDULE_ARGS(F)  \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")
CVZ_ARGS(CurvesFromScheduleArgs, CURVES_FROM_SCHEDULE_ARGS)

#define GET_DISTRIBUTION_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(GetDistributionArgs, GET_DISTRIBUTION_ARGS)

#define SET_DISTRIBUTION_ARGS(F)      \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(Json, target, "target")           \
  F(std::string, pct, "pct")
CVZ_ARGS(SetDistributionArgs, SET_DISTRIBUTION_ARGS)

#define APPLY_DISTRIBUTION_SHAPE_ARGS(F) \
  F(int32_t, project_id, "projectId")    \
  F(int32_t, version, "version")         \
  F(Json, target, "target")              \
  F(std::string, shape, "shape")         \
  F(std::string, from, "from")           \
  F(std::string, to, "to")
CVZ_ARGS(ApplyDistributionShapeArgs, APPLY_DISTRIBUTION_SHAPE_ARGS)

#define CLEAR_DISTRIBUTION_ARGS(F)    \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(Json, target, "target")
CVZ_ARGS(ClearDistributionArgs, CLEAR_DISTRIBUTION_ARGS)

#define GET_CASH_FLOW_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(GetCashFlowArgs, GET_CASH_FLOW_ARGS)

#define GET_EARNED_VALUE_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(GetEarnedValueArgs, GET_EARNED_VALUE_ARGS)

#define STORE_PERIOD_PERFORMANCE_ARGS(F) \
  F(int32_t, project_id, "projectId")    \
  F(int32_t, version, "version")         \
  F(std::string, month, "month")
CVZ_ARGS(StorePeriodPerformanceArgs, STORE_PERIOD_PERFORMANCE_ARGS)

#define LIST_REGISTER_ARGS(F)         \
  F(int32_t, project_id, "projectId") \
  F(std::string, register_key, "register")
CVZ_ARGS(ListRegisterArgs, LIST_REGISTER_ARGS)

#define NEW_REGISTER_REF_ARGS(F)      \
  F(int32_t, project_id, "projectId") \
  F(std::string, register_key, "register")
CVZ_ARGS(NewRegisterRefArgs, NEW_REGISTER_REF_ARGS)

#define SAVE_REGISTER_ROW_ARGS(F)          \
  F(int32_t, project_id, "projectId")      \
  F(int32_t, version, "version")           \
  F(std::string, register_key, "register") \
  F(AnyObject, row, "row")
CVZ_ARGS(SaveRegisterRowArgs, SAVE_REGISTER_ROW_ARGS)

#define DELETE_REGISTER_ROW_ARGS(F) \
  F(int32_t, id, "id")              \
  F(int32_t, version, "version")
CVZ_ARGS(DeleteRegisterRowArgs, DELETE_REGISTER_ROW_ARGS)

#define SET_PRICE_WEIGHTS_ARGS(F)     \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(Json, weights, "weights")
CVZ_ARGS(SetPriceWeightsArgs, SET_PRICE_WEIGHTS_ARGS)

#define EXPORT_REGISTER_ARGS(F)            \
  F(int32_t, project_id, "projectId")      \
  F(std::string, register_key, "register") \
  F(std::string, path, "path")
CVZ_ARGS(ExportRegisterArgs, EXPORT_REGISTER_ARGS)

#define SAVE_NOTICE_TEMPLATE_ARGS(F) F(AnyObject, notice_template, "template")
CVZ_ARGS(SaveNoticeTemplateArgs, SAVE_NOTICE_TEMPLATE_ARGS)

#define DELETE_NOTICE_TEMPLATE_ARGS(F) F(int32_t, id, "id")
CVZ_ARGS(DeleteNoticeTemplateArgs, DELETE_NOTICE_TEMPLATE_ARGS)

#define LIST_NOTICES_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(ListNoticesArgs, LIST_NOTICES_ARGS)

#define DRAFT_NOTICE_ARGS(F)          \
  F(int32_t, project_id, "projectId") \
  F(int32_t, template_id, "templateId")
CVZ_ARGS(DraftNoticeArgs, DRAFT_NOTICE_ARGS)

#define SAVE_NOTICE_ARGS(F)           \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(AnyObject, notice, "notice")
CVZ_ARGS(SaveNoticeArgs, SAVE_NOTICE_ARGS)

#define DELETE_NOTICE_ARGS(F) \
  F(int32_t, id, "id")        \
  F(int32_t, version, "version")
CVZ_ARGS(DeleteNoticeArgs, DELETE_NOTICE_ARGS)

#define EXPORT_NOTICE_LETTER_ARGS(F) \
  F(int32_t, id, "id")               \
  F(std::string, path, "path")
CVZ_ARGS(ExportNoticeLetterArgs, EXPORT_NOTICE_LETTER_ARGS)

#define GET_CVR_ARGS(F)               \
  F(int32_t, project_id, "projectId") \
  F(std::optional<std::string>, cutoff, "cutoff")
CVZ_ARGS(GetCvrArgs, GET_CVR_ARGS)

#define GET_COST_REPORT_ARGS(F)                   \
  F(int32_t, project_id, "projectId")             \
  F(std::optional<std::string>, cutoff, "cutoff") \
  F(std::string, group, "group")
CVZ_ARGS(GetCostReportArgs, GET_COST_REPORT_ARGS)

#define GET_THRESHOLDS_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(GetThresholdsArgs, GET_THRESHOLDS_ARGS)

#define SET_THRESHOLDS_ARGS(F)        \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(AnyObject, thresholds, "thresholds")
CVZ_ARGS(SetThresholdsArgs, SET_THRESHOLDS_ARGS)

#define REFRESH_ISSUES_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(RefreshIssuesArgs, REFRESH_ISSUES_ARGS)

#define LIST_ISSUES_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(ListIssuesArgs, LIST_ISSUES_ARGS)

#define UPDATE_ISSUE_ARGS(F)                           \
  F(int32_t, id, "id")                                 \
  F(std::string, status, "status")                     \
  F(std::optional<int32_t>, assignee_id, "assigneeId") \
  F(std::string, note, "note")
CVZ_ARGS(UpdateIssueArgs, UPDATE_ISSUE_ARGS)

#define RUN_COMMERCIAL_AUDIT_ARGS(F)  \
  F(int32_t, project_id, "projectId") \
  F(std::optional<std::string>, cutoff, "cutoff")
CVZ_ARGS(RunCommercialAuditArgs, RUN_COMMERCIAL_AUDIT_ARGS)

#define LATEST_COMMERCIAL_AUDIT_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(LatestCommercialAuditArgs, LATEST_COMMERCIAL_AUDIT_ARGS)

#define SAVE_AUDIT_NARRATIVE_ARGS(F) \
  F(int32_t, run_id, "runId")        \
  F(std::string, text, "text")
CVZ_ARGS(SaveAuditNarrativeArgs, SAVE_AUDIT_NARRATIVE_ARGS)

#define AUDIT_REPORT_ARGS(F)  \
  F(int32_t, run_id, "runId") \
  F(std::string, lang, "lang")
CVZ_ARGS(AuditReportArgs, AUDIT_REPORT_ARGS)

#define EXPORT_COMMERCIAL_AUDIT_ARGS(F) \
  F(int32_t, run_id, "runId")           \
  F(std::string, format, "format")      \
  F(std::string, lang, "lang")          \
  F(std::string, path, "path")
CVZ_ARGS(ExportCommercialAuditArgs, EXPORT_COMMERCIAL_AUDIT_ARGS)

#define GET_DASHBOARD_ARGS(F)                        \
  F(std::vector<int32_t>, project_ids, "projectIds") \
  F(std::optional<std::string>, cutoff, "cutoff")
CVZ_ARGS(GetDashboardArgs, GET_DASHBOARD_ARGS)

#define SAVE_DASHBOARD_LAYOUT_ARGS(F) F(AnyObject, layout, "layout")
CVZ_ARGS(SaveDashboardLayoutArgs, SAVE_DASHBOARD_LAYOUT_ARGS)

#define EXPORT_DASHBOARD_ARGS(F)                     \
  F(std::vector<int32_t>, project_ids, "projectIds") \
  F(std::optional<std::string>, cutoff, "cutoff")    \
  F(std::string, path, "path")
CVZ_ARGS(ExportDashboardArgs, EXPORT_DASHBOARD_ARGS)

#define LIST_DASHBOARD_INPUTS_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(ListDashboardInputsArgs, LIST_DASHBOARD_INPUTS_ARGS)

#define SAVE_DASHBOARD_INPUT_ARGS(F)  \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(std::string, kind, "kind")        \
  F(std::optional<int32_t>, id, "id") \
  F(AnyObject, values, "values")
CVZ_ARGS(SaveDashboardInputArgs, SAVE_DASHBOARD_INPUT_ARGS)

#define DELETE_DASHBOARD_INPUT_ARGS(F) \
  F(int32_t, project_id, "projectId")  \
  F(int32_t, version, "version")       \
  F(std::string, kind, "kind")         \
  F(int32_t, id, "id")
CVZ_ARGS(DeleteDashboardInputArgs, DELETE_DASHBOARD_INPUT_ARGS)

#define DOWNLOAD_DASHBOARD_INPUTS_ARGS(F) \
  F(int32_t, project_id, "projectId")     \
  F(std::string, path, "path")
CVZ_ARGS(DownloadDashboardInputsArgs, DOWNLOAD_DASHBOARD_INPUTS_ARGS)

#define UPLOAD_DASHBOARD_INPUTS_ARGS(F) \
  F(int32_t, project_id, "projectId")   \
  F(int32_t, version, "version")        \
  F(std::string, path, "path")          \
  F(bool, apply, "apply")
CVZ_ARGS(UploadDashboardInputsArgs, UPLOAD_DASHBOARD_INPUTS_ARGS)

#define BUILD_REPORT_ARGS(F)          \
  F(int32_t, project_id, "projectId") \
  F(std::string, key, "key")          \
  F(AnyObject, params, "params")
CVZ_ARGS(BuildReportArgs, BUILD_REPORT_ARGS)

#define SAVE_PAGE_SETUP_ARGS(F) F(AnyObject, setup, "setup")
CVZ_ARGS(SavePageSetupArgs, SAVE_PAGE_SETUP_ARGS)

#define START_REPORT_EXPORT_ARGS(F)   \
  F(int32_t, project_id, "projectId") \
  F(std::string, key, "key")          \
  F(AnyObject, params, "params")      \
  F(std::string, format, "format")    \
  F(std::string, path, "path")
CVZ_ARGS(StartReportExportArgs, START_REPORT_EXPORT_ARGS)

#define DOWNLOAD_TAKEOVER_TEMPLATE_ARGS(F) F(std::string, path, "path")
CVZ_ARGS(DownloadTakeoverTemplateArgs, DOWNLOAD_TAKEOVER_TEMPLATE_ARGS)

#define IMPORT_TAKEOVER_ARGS(F)       \
  F(int32_t, project_id, "projectId") \
  F(std::string, path, "path")
CVZ_ARGS(ImportTakeoverArgs, IMPORT_TAKEOVER_ARGS)

#define LATEST_IMPORT_REPORT_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(LatestImportReportArgs, LATEST_IMPORT_REPORT_ARGS)

#define START_PROJECT_FROM_DOCUMENTS_ARGS(F) F(AnyObject, input, "input")
CVZ_ARGS(StartProjectFromDocumentsArgs, START_PROJECT_FROM_DOCUMENTS_ARGS)

#define SAVE_AI_SETTINGS_ARGS(F)     \
  F(AnyObject, settings, "settings") \
  F(std::optional<std::string>, api_key, "apiKey")
CVZ_ARGS(SaveAiSettingsArgs, SAVE_AI_SETTINGS_ARGS)

#define AI_ASK_ARGS(F)                               \
  F(std::optional<int32_t>, project_id, "projectId") \
  F(std::string, question, "question")               \
  F(std::optional<std::string>, document, "document")
CVZ_ARGS(AiAskArgs, AI_ASK_ARGS)

#define AI_READ_CONTRACT_ARGS(F) F(std::string, path, "path")
CVZ_ARGS(AiReadContractArgs, AI_READ_CONTRACT_ARGS)

#define APPLY_CONTRACT_PARTICULARS_ARGS(F) \
  F(int32_t, project_id, "projectId")      \
  F(int32_t, version, "version")           \
  F(AnyObject, particulars, "particulars") \
  F(Json, source, "source")
CVZ_ARGS(ApplyContractParticularsArgs, APPLY_CONTRACT_PARTICULARS_ARGS)

#define AI_READ_BOQ_ARGS(F) F(std::string, path, "path")
CVZ_ARGS(AiReadBoqArgs, AI_READ_BOQ_ARGS)

#define AI_SUGGEST_RATE_ARGS(F)       \
  F(int32_t, project_id, "projectId") \
  F(int32_t, item_id, "itemId")
CVZ_ARGS(AiSuggestRateArgs, AI_SUGGEST_RATE_ARGS)

#define AI_AUDIT_NARRATIVE_ARGS(F) F(int32_t, run_id, "runId")
CVZ_ARGS(AiAuditNarrativeArgs, AI_AUDIT_NARRATIVE_ARGS)

#define RESTORE_BACKUP_ARGS(F) F(std::string, path, "path")
CVZ_ARGS(RestoreBackupArgs, RESTORE_BACKUP_ARGS)

#define START_PROJECT_BACKUP_ARGS(F)  \
  F(int32_t, project_id, "projectId") \
  F(std::string, path, "path")
CVZ_ARGS(StartProjectBackupArgs, START_PROJECT_BACKUP_ARGS)

#define EXPORT_CVZ_ARGS(F)            \
  F(int32_t, project_id, "projectId") \
  F(std::string, path, "path")
CVZ_ARGS(ExportCvzArgs, EXPORT_CVZ_ARGS)

#define READ_CVZ_INFO_ARGS(F) F(std::string, path, "path")
CVZ_ARGS(ReadCvzInfoArgs, READ_CVZ_INFO_ARGS)

#define IMPORT_CVZ_NEW_ARGS(F)         \
  F(std::string, path, "path")         \
  F(int32_t, eps_node_id, "epsNodeId") \
  F(std::string, code, "code")         \
  F(std::string, name, "name")
CVZ_ARGS(ImportCvzNewArgs, IMPORT_CVZ_NEW_ARGS)

#define MERGE_CVZ_ARGS(F)             \
  F(std::string, path, "path")        \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(bool, force, "force")
CVZ_ARGS(MergeCvzArgs, MERGE_CVZ_ARGS)

#define GET_QS_CALENDAR_ARGS(F)       \
  F(int32_t, project_id, "projectId") \
  F(std::string, month, "month")
CVZ_ARGS(GetQsCalendarArgs, GET_QS_CALENDAR_ARGS)

#define SAVE_QS_TASK_ARGS(F)          \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(AnyObject, task, "task")
CVZ_ARGS(SaveQsTaskArgs, SAVE_QS_TASK_ARGS)

#define DELETE_QS_TASK_ARGS(F)        \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(int32_t, id, "id")
CVZ_ARGS(DeleteQsTaskArgs, DELETE_QS_TASK_ARGS)

#define SET_QS_TASK_DONE_ARGS(F)      \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(int32_t, task_id, "taskId")       \
  F(std::string, date, "date")        \
  F(bool, done, "done")
CVZ_ARGS(SetQsTaskDoneArgs, SET_QS_TASK_DONE_ARGS)

#define FORENSIC_COMPARE_ARGS(F)  \
  F(int32_t, period_a, "periodA") \
  F(int32_t, period_b, "periodB") \
  F(bool, certified, "certified")
CVZ_ARGS(ForensicCompareArgs, FORENSIC_COMPARE_ARGS)

#define CONSOLIDATED_BOQ_ARGS(F) F(std::vector<int32_t>, project_ids, "projectIds")
CVZ_ARGS(ConsolidatedBoqArgs, CONSOLIDATED_BOQ_ARGS)

void add_pending_commands(std::vector<CommandSpec>& t) {
  // push_back adds at the end, so rows already in t stay ahead of these, and nothing here clears
  // or searches the vector. In the record, id is the project to copy from, while code and name
  // belong to the copy. The result is the named type ProjectSummary and not an Unbuilt tag, so
  // this row depends on one of the included domain headers.
  t.push_back(pending<CopyProjectArgs, ProjectSummary>(
      "copy_project", Gate::Session, "Copies a project with all its records under a new code and name."));
  // The result is void because the output is the workbook at path; the caller gets no value back.
  // The row is keyed by periodId, one payment application, while the calendar export after it is
  // keyed by projectId. Both are int32_t, so the compiler does not notice if a body mixes them up.
  t.push_back(pending<ExportIpcExcelArgs, void>(
      "export_ipc_excel", Gate::Session, "Writes the payment certificate workbook of a payment application to path."));
  // The export_ rows in this function share this form: an id or list of ids that selects the data,
  // a path to write to, and no value in return. None of them takes a version, which fits commands
  // that write a file and leave the stored records as they are.
  t.push_back(pending<ExportCalendarExcelArgs, void>("export_calendar_excel", Gate::Session,
                                                     "Writes the IPA/IPC calendar workbook to path."));
  // Unbuilt takes a string literal as a template argument, which needs C++20. Each distinct
  // literal makes a distinct type, so the result's name travels in the type without a struct of
  // that name being declared. The vector around it marks a list, so a project with nothing to show
  // can answer with an empty list and needs no special value.
  t.push_back(pending<ListIrsArgs, std::vector<Unbuilt<"Ir">>>("list_irs", Gate::Session,
                                                               "The project's inspection requests."));
  // Many save rows below follow this form: projectId, version and one AnyObject with the data. The
  // argument record does not name the fields inside the object, so a wrong or absent one passes
  // the record and is left to the body. There is no separate id argument either, so whether the
  // call adds or changes a row has to be read from the object.
  t.push_back(pending<SaveIrArgs, int32_t>("save_ir", Gate::Session, "Saves an inspection request."));
  // Deletes of this form name the row by id with version beside it and carry no projectId. With
  // {id: 12, version: 3}, for example, the body has to find the owning project from row 12 itself
  // before it can relate the version to anything.
  t.push_back(pending<DeleteIrArgs, void>("delete_ir", Gate::Session, "Deletes an inspection request."));
  // The result is a tagged type, ImportCount, and not the bare int32_t that import_fee_schedule
  // and import_rate_library return. A caller cannot treat the three imports alike. Here path is an
  // input, the workbook to read, while in the export rows the same key names the output.
  t.push_back(pending<ImportIrsArgs, Unbuilt<"ImportCount">>("import_irs", Gate::Session,
                                                             "Imports inspection requests from a workbook."));
  t.push_back(pending<ListSheetsArgs, std::vector<Unbuilt<"Sheet">>>("list_sheets", Gate::Session,
                                                                     "The project's measurement sheets."));
  // The dimension lines have no command of their own, so they travel inside the sheet object and
  // one call carries the sheet with its lines. Variations and subcontracts work differently: their
  // lines are saved one at a time through save_vo_line and save_sc_line.
  t.push_back(pending<SaveSheetArgs, int32_t>("save_sheet", Gate::Session,
                                              "Saves a measurement sheet with its dimension lines."));
  t.push_back(pending<DeleteSheetArgs, void>("delete_sheet", Gate::Session, "Deletes a measurement sheet."));
  // The draft is addressed by periodId, not by project. The source is typed Json, so it can be a
  // plain value or a structure, and the record puts no limit on which sources exist; the body has
  // to turn down one it does not know.
  t.push_back(pending<UpdateDraftArgs, Unbuilt<"DraftUpdate">>(
      "update_draft", Gate::Session, "Refreshes the draft payment application from one source."));
  // The month is a plain std::string, and its YYYY-MM form is stated in the description alone. The
  // record accepts any text, so a malformed month gets as far as the body. get_qs_calendar has the
  // same field under the same rule.
  t.push_back(pending<AttendanceMonthArgs, Unbuilt<"AttendanceMonth">>(
      "attendance_month", Gate::Session, "Positions, staff and attendance of one month (month as YYYY-MM)."));
  t.push_back(pending<SavePositionArgs, int32_t>("save_position", Gate::Session, "Saves a manpower position."));
  t.push_back(pending<SaveStaffArgs, int32_t>("save_staff", Gate::Session, "Saves a staff member."));
  t.push_back(pending<DeleteStaffArgs, void>("delete_staff", Gate::Session, "Deletes a staff member."));
  // Several entries go in one call, held in edits, whose Json type leaves the layout of the batch
  // open. With a void result there is no per-entry answer: the caller learns that the call worked
  // or failed as a whole. set_sc_cert_quantities and set_quote_prices are built the same way.
  t.push_back(pending<SetAttendanceArgs, void>("set_attendance", Gate::Session, "Sets attendance entries."));
  t.push_back(pending<ListExpensesArgs, std::vector<Unbuilt<"ExpenseRow">>>("list_expenses", Gate::Session,
                                                                            "The project's expenses."));
  t.push_back(pending<CostCategoriesArgs, std::vector<Unbuilt<"CostCategory">>>("cost_categories", Gate::Session,
                                                                                "The cost categories."));
  t.push_back(pending<SaveExpenseArgs, int32_t>("save_expense", Gate::Session, "Saves an expense."));
  t.push_back(pending<DeleteExpenseArgs, void>("delete_expense", Gate::Session, "Deletes an expense."));
  t.push_back(pending<ListVariationsArgs, std::vector<Unbuilt<"VariationRow">>>("list_variations", Gate::Session,
                                                                                "The project's variations."));
  // The list and the detail use different tags, VariationRow and VariationDetail. To the compiler
  // these are unrelated types, so one cannot be returned where the other is declared. The same
  // split recurs for subcontracts, rate analyses and quotation packages. The variation's id is
  // enough to find it, so no projectId is taken.
  t.push_back(pending<GetVariationArgs, Unbuilt<"VariationDetail">>("get_variation", Gate::Session,
                                                                    "One variation with its lines."));
  // Only the header is sent here. Lines go through save_vo_line, which needs a variationId, so a
  // new variation has to be saved before its first line can be.
  t.push_back(pending<SaveVariationArgs, int32_t>("save_variation", Gate::Session, "Saves a variation's header."));
  t.push_back(pending<SaveVoLineArgs, int32_t>("save_vo_line", Gate::Session, "Saves a variation line."));
  t.push_back(pending<DeleteVoLineArgs, void>("delete_vo_line", Gate::Session, "Deletes a variation line."));
  // The action is free text, and the record does not say which actions are allowed from which
  // status; that rule belongs in the body. The field on is optional, so a value left out can be
  // told from an empty string. transition_sc_cert takes the same four fields through a record of
  // its own, so the two can change independently.
  t.push_back(pending<TransitionVoArgs, void>("transition_vo", Gate::Session, "Moves a variation to its next status."));
  // The cutoff is std::optional<std::string>: leaving it out and sending an empty string are two
  // different inputs. The same optional field appears in the engineering, subcontract check,
  // reconciliation, cost report, audit and dashboard rows. Their figures can be compared only if
  // each body gives an absent cutoff the same meaning.
  t.push_back(pending<ListSumsArgs, std::vector<Unbuilt<"SumRow">>>(
      "list_sums", Gate::Session, "The provisional sums with what was spent up to cutoff."));
  t.push_back(pending<ListInstructionsArgs, std::vector<Unbuilt<"Instruction">>>("list_instructions", Gate::Session,
                                                                                 "The provisional-sum instructions."));
  t.push_back(
      pending<SaveInstructionArgs, int32_t>("save_instruction", Gate::Session, "Saves a provisional-sum instruction."));
  t.push_back(pending<DeleteInstructionArgs, void>("delete_instruction", Gate::Session,
                                                   "Deletes a provisional-sum instruction."));
  t.push_back(pending<ListMilestonesArgs, std::vector<Unbuilt<"Milestone">>>("list_milestones", Gate::Session,
                                                                             "The milestones."));
  t.push_back(pending<SaveMilestoneArgs, int32_t>("save_milestone", Gate::Session, "Saves a milestone."));
  t.push_back(pending<DeleteMilestoneArgs, void>("delete_milestone", Gate::Session, "Deletes a milestone."));
  // One command covers both directions, so neither its name nor its result tells a claim from an
  // unclaim; that has to come from the arguments. The confirm flag is a plain bool and not
  // optional, so the caller states true or false. No payment application is named, so the body has
  // to find the current one.
  t.push_back(pending<ClaimMilestoneArgs, void>("claim_milestone", Gate::Session,
                                                "Claims or unclaims a milestone in the current payment application."));
  t.push_back(pending<GetEngArgs, Unbuilt<"EngView">>(
      "get_eng", Gate::Session, "The engineering-services bill with its stages and deliverables up to cutoff."));
  // The fee and both percentages are strings although they hold numbers. Text arrives exactly as
  // typed: "12.1" stays those four characters, where a double could hold only a close binary
  // value. The price is that parsing and range checks fall to the body. None of the three is
  // optional, so changing one means sending the other two again.
  t.push_back(pending<SaveEngSettingsArgs, void>(
      "save_eng_settings", Gate::Session,
      "Stores the engineering fee and the earned percentages on submission and approval."));
  // The condition that the project has no stages yet cannot be seen in the arguments, which are
  // just projectId and version. The body has to look before it inserts, or a second call would add
  // the default stages again.
  t.push_back(pending<ApplyStageTemplateArgs, void>(
      "apply_stage_template", Gate::Session,
      "Inserts the default engineering stages into a project that has none yet."));
  t.push_back(pending<SaveStageArgs, int32_t>("save_stage", Gate::Session, "Saves an engineering stage."));
  t.push_back(pending<DeleteStageArgs, void>("delete_stage", Gate::Session, "Deletes an engineering stage."));
  // Unlike save_stage, this record has no parent id beside the version. The stage that a
  // deliverable belongs to therefore has to come from inside the deliverable object or from the
  // row already stored.
  t.push_back(pending<SaveDeliverableArgs, int32_t>("save_deliverable", Gate::Session, "Saves a deliverable."));
  t.push_back(pending<DeleteDeliverableArgs, void>("delete_deliverable", Gate::Session, "Deletes a deliverable."));
  // No stages are passed in, so the bill is built from what is already stored. Stages have to be
  // there first, whether saved one by one, inserted by apply_stage_template or read by
  // import_fee_schedule.
  t.push_back(pending<BuildEngBillArgs, void>("build_eng_bill", Gate::Session,
                                              "Builds the engineering bill's items from the stages."));
  t.push_back(pending<ImportFeeScheduleArgs, int32_t>("import_fee_schedule", Gate::Session,
                                                      "Imports stages and deliverables from a fee-schedule workbook."));
  t.push_back(pending<ExportVoRegisterArgs, void>("export_vo_register", Gate::Session,
                                                  "Writes the VO register workbook to path."));
  // NoArgs fits because the directory is not tied to a project. save_subcontractor and
  // delete_subcontractor leave out projectId and version as well. A subcontract is different:
  // save_subcontract takes both, and delete_subcontract takes a version with its id.
  t.push_back(pending<NoArgs, std::vector<Unbuilt<"Subcontractor">>>("list_subcontractors", Gate::Session,
                                                                     "The subcontractor directory."));
  t.push_back(pending<SaveSubcontractorArgs, int32_t>("save_subcontractor", Gate::Session, "Saves a subcontractor."));
  t.push_back(
      pending<DeleteSubcontractorArgs, void>("delete_subcontractor", Gate::Session, "Deletes a subcontractor."));
  t.push_back(pending<ListSubcontractsArgs, std::vector<Unbuilt<"SubcontractRow">>>("list_subcontracts", Gate::Session,
                                                                                    "The project's subcontracts."));
  t.push_back(pending<GetSubcontractArgs, Unbuilt<"SubcontractDetail">>(
      "get_subcontract", Gate::Session, "One subcontract with its lines, certificates and payments."));
  // A read whose tag is an input type, SubcontractInput, and not a row or a detail. The values
  // become a subcontract through save_subcontract, the row that takes a version, so asking for
  // defaults and then giving up leaves nothing to undo.
  t.push_back(pending<SubcontractDefaultsArgs, Unbuilt<"SubcontractInput">>(
      "subcontract_defaults", Gate::Session, "The starting values of a new subcontract."));
  t.push_back(pending<SaveSubcontractArgs, int32_t>("save_subcontract", Gate::Session, "Saves a subcontract."));
  t.push_back(pending<DeleteSubcontractArgs, void>("delete_subcontract", Gate::Session, "Deletes a subcontract."));
  t.push_back(pending<SaveScLineArgs, int32_t>("save_sc_line", Gate::Session, "Saves a subcontract line."));
  // The split can be given in two ways, and both fields are optional strings. {itemIds: [4, 9],
  // splitPct: "40"} asks for a percentage of two items, while splitQty would give a quantity
  // instead. The record also admits both or neither, so the body has to decide what those cases
  // mean. One split applies to the whole list, so items with different splits need separate calls.
  t.push_back(pending<AssignScItemsArgs, int32_t>(
      "assign_sc_items", Gate::Session, "Assigns BoQ items to a subcontract by a split percentage or quantity."));
  t.push_back(pending<DeleteScLineArgs, void>("delete_sc_line", Gate::Session, "Deletes a subcontract line."));
  t.push_back(pending<GetScCertArgs, Unbuilt<"ScCertDetail">>("get_sc_cert", Gate::Session,
                                                              "One subcontract certificate in full."));
  // Here the cutoff is a plain std::string, not the optional one of the reading rows, so a
  // certificate is opened with a cutoff that the caller states. Its number is not an argument:
  // which certificate comes next has to be worked out from those the subcontract already has.
  t.push_back(
      pending<StartScCertArgs, int32_t>("start_sc_cert", Gate::Session, "Opens the next subcontract certificate."));
  t.push_back(pending<SetScCertQuantitiesArgs, void>("set_sc_cert_quantities", Gate::Session,
                                                     "Sets quantities of a subcontract certificate."));
  // The four values are plain strings and none is optional, so they are sent as a set. A caller
  // who changes just the note has to repeat the other three, or it overwrites them with whatever
  // it sends. Quantities are not part of this call and go through set_sc_cert_quantities.
  t.push_back(pending<SetScCertValuesArgs, void>(
      "set_sc_cert_values", Gate::Session,
      "Sets materials on site, deductions, their note and the reference of a subcontract certificate."));
  t.push_back(pending<TransitionScCertArgs, void>("transition_sc_cert", Gate::Session,
                                                  "Moves a subcontract certificate to its next status."));
  // Recording is keyed by subcontractId, while delete_sc_payment takes the payment's own id. Both
  // are int32_t, so passing the wrong one compiles and may hit another row.
  t.push_back(pending<SaveScPaymentArgs, int32_t>("save_sc_payment", Gate::Session, "Records a subcontract payment."));
  t.push_back(pending<DeleteScPaymentArgs, void>("delete_sc_payment", Gate::Session, "Deletes a subcontract payment."));
  // Neither a certificate nor a draft is named. With just projectId and version, the body has to
  // find both the certified values and the project's draft application. That sets an order:
  // certificates are opened, filled and moved on by transition_sc_cert before this call has
  // anything to carry.
  t.push_back(pending<PushSubcontractsToIpcArgs, int32_t>(
      "push_subcontracts_to_ipc", Gate::Session,
      "Carries certified subcontract values into the draft payment application."));
  // Here path is the subcontractor's workbook to be read, not a file to be written. No version is
  // taken, which fits a check whose outcome is handed back in VerifyReport.
  t.push_back(pending<VerifyScApplicationArgs, Unbuilt<"VerifyReport">>(
      "verify_sc_application", Gate::Session,
      "Checks a subcontractor's application workbook against the subcontract."));
  t.push_back(pending<ExportScCertExcelArgs, void>("export_sc_cert_excel", Gate::Session,
                                                   "Writes the subcontract certificate workbook to path."));
  t.push_back(pending<GetTenderArgs, Unbuilt<"TenderView">>("get_tender", Gate::Session,
                                                            "The tender with its markups and totals."));
  t.push_back(pending<SaveTenderArgs, void>("save_tender", Gate::Session, "Stores the project's markups and notes."));
  // save_tender takes the three percentages as plain strings for the project; here they are
  // optional and a billId is added. That gives clearing a form of its own: {billId: 4, riskPct:
  // "2"} names a risk markup for bill 4 and leaves overheads and profit without a value. Reading
  // an absent percentage as "0" would lose the difference between no markup of its own and a
  // markup of nothing.
  t.push_back(
      pending<SaveTenderMarkupArgs, void>("save_tender_markup", Gate::Session, "Stores or clears one bill's markups."));
  t.push_back(pending<ExportAdjudicationArgs, void>("export_adjudication", Gate::Session,
                                                    "Writes the tender adjudication workbook to path."));
  // The productivity library takes no projectId in its list, save or delete row, so its entries
  // are not scoped to a project by any argument. A change made while working on one project can
  // show up in others.
  t.push_back(pending<NoArgs, std::vector<Unbuilt<"Productivity">>>("list_productivity", Gate::Session,
                                                                    "The productivity library."));
  t.push_back(
      pending<SaveProductivityArgs, int32_t>("save_productivity", Gate::Session, "Saves a productivity entry."));
  t.push_back(
      pending<DeleteProductivityArgs, void>("delete_productivity", Gate::Session, "Deletes a productivity entry."));
  t.push_back(pending<ListRateAnalysesArgs, std::vector<Unbuilt<"AnalysisRow">>>("list_rate_analyses", Gate::Session,
                                                                                 "The project's rate analyses."));
  t.push_back(pending<GetRateAnalysisArgs, Unbuilt<"AnalysisDetail">>("get_rate_analysis", Gate::Session,
                                                                      "One rate analysis with its lines."));
  // copyFrom is an optional int32_t, so no number has to be set aside to mean that there is no
  // source. With itemId 31 alone a new analysis starts for that item; with copyFrom 8 added it
  // starts as a copy of 8 and still belongs to item 31.
  t.push_back(pending<NewRateAnalysisArgs, int32_t>(
      "new_rate_analysis", Gate::Session, "Starts a rate analysis for an item, optionally as a copy of copyFrom."));
  // Covers the fields of the analysis itself. Its lines are saved and deleted through rows of
  // their own, so this call should leave them as they are.
  t.push_back(pending<SaveRateAnalysisArgs, void>("save_rate_analysis", Gate::Session,
                                                  "Stores a rate analysis's title, markup and notes."));
  t.push_back(pending<SaveRateAnalysisLineArgs, int32_t>("save_rate_analysis_line", Gate::Session,
                                                         "Saves a rate-analysis line."));
  t.push_back(pending<DeleteRateAnalysisLineArgs, void>("delete_rate_analysis_line", Gate::Session,
                                                        "Deletes a rate-analysis line."));
  t.push_back(pending<DeleteRateAnalysisArgs, void>("delete_rate_analysis", Gate::Session, "Deletes a rate analysis."));
  // The record holds just the analysis id and version, although the call changes a BoQ item. The
  // item has to be looked up from the analysis, which was tied to an itemId in new_rate_analysis.
  // Saving an analysis or its lines does not touch the BoQ by itself; this is the step that
  // carries the rate across.
  t.push_back(pending<AdoptRateAnalysisArgs, void>("adopt_rate_analysis", Gate::Session,
                                                   "Writes the analysed rate into the BoQ item."));
  // The query is not optional, so a caller that wants no filter still has to send a string. There
  // is no projectId, since the rate library, like the productivity library, is not held per
  // project.
  t.push_back(pending<ListRateLibraryArgs, std::vector<Unbuilt<"LibraryRate">>>("list_rate_library", Gate::Session,
                                                                                "Searches the rate library."));
  t.push_back(pending<SaveLibraryRateArgs, int32_t>("save_library_rate", Gate::Session, "Saves a library rate."));
  t.push_back(pending<DeleteLibraryRateArgs, void>("delete_library_rate", Gate::Session, "Deletes a library rate."));
  // Here projectId tells where the items come from, not where something is written. As the rates
  // are copied, a later change to the BoQ item does not reach the library row unless the item is
  // added again.
  t.push_back(pending<AddItemsToLibraryArgs, int32_t>("add_items_to_library", Gate::Session,
                                                      "Copies priced BoQ items into the rate library."));
  t.push_back(pending<ImportRateLibraryArgs, int32_t>("import_rate_library", Gate::Session,
                                                      "Imports library rates from a workbook."));
  // itemIds is an optional vector, which gives three cases to tell apart: left out means all items
  // of the project, [5, 9] means those two, and [] is a given list that names no item. A body that
  // tests just for emptiness would merge the first case with the last. The bound is inclusive, so
  // a suggestion exactly at minConfidence is kept. Being Json, minConfidence may arrive in more
  // than one form.
  t.push_back(pending<SuggestRatesArgs, std::vector<Unbuilt<"Suggestion">>>(
      "suggest_rates", Gate::Session,
      "Rate suggestions for the project's items, or only for itemIds when given, at or above minConfidence."));
  // The second half of a pair. suggest_rates returns proposals and takes no version; this row
  // writes and does take one. The rates come back from the caller in the Json field, so they can
  // be a selection of what was suggested, and nothing in the record ties them to an earlier
  // suggestion.
  t.push_back(pending<AcceptRatesArgs, void>("accept_rates", Gate::Session,
                                             "Writes accepted rate suggestions into the BoQ items."));
  t.push_back(pending<ListQuotePackagesArgs, std::vector<Unbuilt<"PackageRow">>>("list_quote_packages", Gate::Session,
                                                                                 "The project's quotation packages."));
  t.push_back(pending<GetQuotePackageArgs, Unbuilt<"PackageView">>(
      "get_quote_package", Gate::Session, "One quotation package with its suppliers, lines and prices."));
  t.push_back(
      pending<SaveQuotePackageArgs, int32_t>("save_quote_package", Gate::Session, "Saves a quotation package."));
  t.push_back(
      pending<DeleteQuotePackageArgs, void>("delete_quote_package", Gate::Session, "Deletes a quotation package."));
  // itemIds is a required vector here, but an empty one is still a valid value of the type, so the
  // body needs an answer for adding nothing. The call is keyed by packageId, and the items have to
  // be checked against that package's project, which the record does not carry.
  t.push_back(
      pending<AddQuoteItemsArgs, int32_t>("add_quote_items", Gate::Session, "Adds BoQ items to a package as lines."));
  t.push_back(pending<SaveQuoteLineArgs, int32_t>("save_quote_line", Gate::Session, "Saves a quotation line."));
  t.push_back(pending<DeleteQuoteLineArgs, void>("delete_quote_line", Gate::Session, "Deletes a quotation line."));
  t.push_back(
      pending<SaveQuoteSupplierArgs, int32_t>("save_quote_supplier", Gate::Session, "Saves a supplier of a package."));
  t.push_back(pending<DeleteQuoteSupplierArgs, void>("delete_quote_supplier", Gate::Session,
                                                     "Deletes a supplier of a package."));
  t.push_back(pending<SetQuotePricesArgs, void>("set_quote_prices", Gate::Session, "Sets suppliers' prices."));
  // One supplierId applies to the whole call, so taking lines from two suppliers needs more than
  // one call. By the description the markup goes on top: a supplier's rate of 200 with markupPct
  // "10" is written as 220. Prices have to be stored through set_quote_prices first, because none
  // are passed here.
  t.push_back(pending<AdoptQuotesArgs, int32_t>("adopt_quotes", Gate::Session,
                                                "Writes one supplier's rates, plus markupPct, into the BoQ items."));
  // The string returned is the id of a job, not the outcome. Getting it means that the import has
  // started; a file that cannot be read may come to light only later, through the job. The start_
  // rows that name a job keep the default mode, because the call itself is short and the long work
  // happens in the job.
  t.push_back(pending<StartXerImportArgs, std::string>(
      "start_xer_import", Gate::Session, "Starts a job that imports an XER schedule file; returns the job id."));
  t.push_back(pending<ListSchedulesArgs, std::vector<Unbuilt<"ScheduleRow">>>("list_schedules", Gate::Session,
                                                                              "The project's imported schedules."));
  // The description speaks of the baseline in the singular, so choosing one schedule has to
  // displace an earlier choice in the same project. The record gives just the new schedule's id,
  // so the body has to find the previous one.
  t.push_back(
      pending<SetScheduleBaselineArgs, void>("set_schedule_baseline", Gate::Session, "Makes a schedule the baseline."));
  t.push_back(pending<DeleteScheduleArgs, void>("delete_schedule", Gate::Session, "Deletes a schedule."));
  t.push_back(pending<GetScheduleMappingArgs, Unbuilt<"MappingView">>("get_schedule_mapping", Gate::Session,
                                                                      "The mapping of the BoQ to the schedule."));
  // The way of mapping (mapBy and codeType) and the map itself are sent in one call, so the two
  // cannot be stored out of step with each other. A caller that switches the method has to send a
  // map that fits it.
  t.push_back(pending<SaveScheduleMappingArgs, void>("save_schedule_mapping", Gate::Session,
                                                     "Stores the mapping of bills to the schedule."));
  // scheduleId is optional here, while set_schedule_baseline and delete_schedule insist on an id.
  // When it is left out the call names just the project, and the body has to choose which of its
  // schedules to examine.
  t.push_back(pending<ScheduleHealthCheckArgs, Unbuilt<"HealthView">>("schedule_health_check", Gate::Session,
                                                                      "The quality checks of a schedule."));
  // Neither a schedule nor a mapping is passed in. Both have to be stored beforehand, by an XER
  // import and by save_schedule_mapping. The outcome is the same time distribution that
  // set_distribution and apply_distribution_shape edit by hand, so the order of these calls
  // matters to what is left at the end.
  t.push_back(pending<CurvesFromScheduleArgs, int32_t>("curves_from_schedule", Gate::Session,
                                                       "Builds the time distribution from the mapped schedule."));
  t.push_back(pending<GetDistributionArgs, Unbuilt<"DistView">>("get_distribution", Gate::Session,
                                                                "The monthly distribution of the bills and items."));
  t.push_back(pending<SetDistributionArgs, void>("set_distribution", Gate::Session,
                                                 "Sets the monthly percentages of a bill or item."));
  // The target is Json because it names either a bill or an item. set_distribution and
  // clear_distribution carry the same field, so the three bodies have to read it the same way. The
  // record holds from and to as two independent strings and does not compare them, so a range that
  // ends before it starts is left to the body.
  t.push_back(pending<ApplyDistributionShapeArgs, void>(
      "apply_distribution_shape", Gate::Session, "Spreads a bill or item over months by a shape between from and to."));
  t.push_back(pending<ClearDistributionArgs, void>("clear_distribution", Gate::Session,
                                                   "Removes the distribution of a bill or item."));
  t.push_back(
      pending<GetCashFlowArgs, Unbuilt<"CashFlowView">>("get_cash_flow", Gate::Session, "The cash-flow forecast."));
  t.push_back(pending<GetEarnedValueArgs, Unbuilt<"EvView">>("get_earned_value", Gate::Session,
                                                             "The earned-value figures by month."));
  // The month is the sole choice the caller makes. The figures are not arguments, so they have to
  // be worked out from stored data at the time of the call and then kept, while get_earned_value
  // just reads.
  t.push_back(pending<StorePeriodPerformanceArgs, void>("store_period_performance", Gate::Session,
                                                        "Stores the figures of one month."));
  // The member is called register_key because register is a reserved word in C++ and cannot name a
  // field; the key that the front end sends is still "register". The same holds for the other rows
  // that take a register. The result is one RegisterView and not a vector, since the definition
  // comes together with the rows.
  t.push_back(pending<ListRegisterArgs, Unbuilt<"RegisterView">>(
      "list_register", Gate::Session, "One commercial register with its definition and rows."));
  // The string is the reference text itself, not a job id as in the start_ rows. Its two arguments
  // are the project and the register, so each register of a project can have its own run of
  // references.
  t.push_back(
      pending<NewRegisterRefArgs, std::string>("new_register_ref", Gate::Session, "The next reference of a register."));
  // The register key goes along with the row because the row is an AnyObject and the record does
  // not say which register it is meant for. delete_register_row does without it: the id of a
  // stored row is enough to find the register it sits in.
  t.push_back(pending<SaveRegisterRowArgs, int32_t>("save_register_row", Gate::Session, "Saves a register row."));
  t.push_back(pending<DeleteRegisterRowArgs, void>("delete_register_row", Gate::Session, "Deletes a register row."));
  t.push_back(pending<SetPriceWeightsArgs, void>("set_price_weights", Gate::Session,
                                                 "Stores the project's price-adjustment weights."));
  t.push_back(
      pending<ExportRegisterArgs, void>("export_register", Gate::Session, "Writes a register workbook to path."));
  t.push_back(pending<NoArgs, std::vector<Unbuilt<"NoticeTemplate">>>("list_notice_templates", Gate::Session,
                                                                      "The notice templates."));
  // As with register, template is a reserved word, so the member is notice_template while the key
  // stays "template". Renaming the member is a local change; changing the string would break the
  // callers.
  t.push_back(
      pending<SaveNoticeTemplateArgs, int32_t>("save_notice_template", Gate::Session, "Saves a notice template."));
  t.push_back(
      pending<DeleteNoticeTemplateArgs, void>("delete_notice_template", Gate::Session, "Deletes a notice template."));
  t.push_back(pending<ListNoticesArgs, std::vector<Unbuilt<"Notice">>>(
      "list_notices", Gate::Session, "The project's notices with their time-bar state."));
  // Draft and stored notices share the tag Notice, so a caller handles both as one type. No
  // version is taken, because the draft is handed back for editing; save_notice is the row that
  // takes a version and stores it.
  t.push_back(pending<DraftNoticeArgs, Unbuilt<"Notice">>("draft_notice", Gate::Session,
                                                          "A new notice drafted from a template."));
  t.push_back(pending<SaveNoticeArgs, int32_t>("save_notice", Gate::Session, "Saves a notice."));
  t.push_back(pending<DeleteNoticeArgs, void>("delete_notice", Gate::Session, "Deletes a notice."));
  t.push_back(
      pending<ExportNoticeLetterArgs, void>("export_notice_letter", Gate::Session, "Writes a notice letter to path."));
  t.push_back(
      pending<GetCvrArgs, Unbuilt<"CvrView">>("get_cvr", Gate::Session, "The cost/value reconciliation up to cutoff."));
  // The cutoff may be left out, but group is a plain string and has to be sent. Which groupings
  // exist is not in the record, so an unknown one is for the body to refuse.
  t.push_back(pending<GetCostReportArgs, Unbuilt<"CostReportView">>("get_cost_report", Gate::Session,
                                                                    "The cost report up to cutoff, grouped by group."));
  t.push_back(pending<GetThresholdsArgs, Unbuilt<"ThresholdsDto">>("get_thresholds", Gate::Session,
                                                                   "The project's thresholds."));
  t.push_back(pending<SetThresholdsArgs, void>("set_thresholds", Gate::Session, "Stores the project's thresholds."));
  // Issues are derived data, so the order of calls matters: set_thresholds changes the limits,
  // this row recomputes, and list_issues then shows the result. A changed threshold does not show
  // in the list until the issues have been recomputed.
  t.push_back(pending<RefreshIssuesArgs, int32_t>("refresh_issues", Gate::Session,
                                                  "Recomputes the issues that the thresholds raise."));
  t.push_back(
      pending<ListIssuesArgs, std::vector<Unbuilt<"IssueRow">>>("list_issues", Gate::Session, "The project's issues."));
  // Status and note are required and the assignee is optional, so an issue can be left without
  // one. A caller changing just the note has to send the current status and assignee again. An
  // absent assignee has one meaning to settle in the body: keep the present one or clear it.
  t.push_back(
      pending<UpdateIssueArgs, void>("update_issue", Gate::Session, "Changes an issue's status, assignee and note."));
  // The run is stored and not just returned, and the narrative, report and export rows depend on
  // that: each takes a runId, so a run has to exist before any of them can be used.
  // latest_commercial_audit returns the same AuditRun type.
  t.push_back(pending<RunCommercialAuditArgs, Unbuilt<"AuditRun">>(
      "run_commercial_audit", Gate::Session, "Runs the commercial audit up to cutoff and stores the run."));
  // The std::optional stands for a project that has never been audited. That case is a normal
  // empty answer and not an error. latest_import_report uses the same form, while the list_ rows
  // that return a vector need no optional, as an empty vector says the same.
  t.push_back(pending<LatestCommercialAuditArgs, std::optional<Unbuilt<"AuditRun">>>(
      "latest_commercial_audit", Gate::Session, "The latest audit run of the project."));
  t.push_back(pending<SaveAuditNarrativeArgs, void>("save_audit_narrative", Gate::Session,
                                                    "Stores the narrative of an audit run."));
  t.push_back(pending<AuditReportArgs, ReportDoc>("audit_report", Gate::Session,
                                                  "The report document of an audit run in language lang."));
  // The format, lang and path are all plain strings. The record cannot hold the format to PDF or
  // workbook, nor check that the extension in path agrees with it, so the body has to do so before
  // it writes.
  t.push_back(pending<ExportCommercialAuditArgs, void>(
      "export_commercial_audit", Gate::Session,
      "Writes an audit run as PDF or workbook (format) in language lang to path."));
  // projectIds is a vector, so one call can cover several projects. An empty list is a valid value
  // of the type and needs a defined answer. export_dashboard takes the same two fields plus path,
  // so the view and its workbook can be asked for with equal arguments.
  t.push_back(pending<GetDashboardArgs, Unbuilt<"DashboardView">>(
      "get_dashboard", Gate::Session, "The dashboard over the given projects up to cutoff."));
  // No user is passed in: whose layout it is has to come from the session. That makes the session
  // gate a real precondition, as without a signed-in user there would be nobody to look the layout
  // up for. The page setup and assistant settings rows rest on the same rule.
  t.push_back(pending<NoArgs, Unbuilt<"SectionLayout">>("get_dashboard_layout", Gate::Session,
                                                        "The user's dashboard section layout."));
  t.push_back(pending<SaveDashboardLayoutArgs, void>("save_dashboard_layout", Gate::Session,
                                                     "Stores the user's dashboard section layout."));
  t.push_back(
      pending<ExportDashboardArgs, void>("export_dashboard", Gate::Session, "Writes the dashboard workbook to path."));
  t.push_back(pending<ListDashboardInputsArgs, Unbuilt<"InputsView">>(
      "list_dashboard_inputs", Gate::Session, "The project's manual dashboard inputs by kind."));
  // An id of 7 changes input row 7 of the given kind, and no id adds a row, so no number is
  // reserved to mean new. What belongs in values depends on kind, which is why values is an
  // AnyObject. delete_dashboard_input also takes kind beside its id, but there the id is required.
  t.push_back(pending<SaveDashboardInputArgs, int32_t>("save_dashboard_input", Gate::Session,
                                                       "Saves one input row of a kind (a new row when id is absent)."));
  t.push_back(pending<DeleteDashboardInputArgs, void>("delete_dashboard_input", Gate::Session,
                                                      "Deletes one input row of a kind."));
  t.push_back(pending<DownloadDashboardInputsArgs, void>("download_dashboard_inputs", Gate::Session,
                                                         "Writes the dashboard-inputs workbook to path."));
  // One command does both the trial read and the real one. With apply false the summaries are
  // returned and nothing is saved; with true the same workbook is read and stored. The file is
  // read anew on each call, so it may have changed between the two. The version is required in
  // both cases, although the trial read changes nothing.
  t.push_back(pending<UploadDashboardInputsArgs, std::vector<Unbuilt<"UploadSummary">>>(
      "upload_dashboard_inputs", Gate::Session,
      "Reads a dashboard-inputs workbook and reports what it holds; with apply true it saves it."));
  t.push_back(
      pending<NoArgs, std::vector<Unbuilt<"ReportDef">>>("list_reports", Gate::Session, "The report catalogue."));
  // start_report_export takes the same key and params and adds format and path, so a report shown
  // on screen can be written to a file with the same request. ReportDoc is a named type that
  // audit_report returns too, so both kinds of report reach the caller in one form.
  t.push_back(pending<BuildReportArgs, ReportDoc>("build_report", Gate::Session,
                                                  "The report document of a report key with its params."));
  t.push_back(pending<NoArgs, Unbuilt<"PageSetup">>("get_page_setup", Gate::Session, "The user's page setup."));
  t.push_back(pending<SavePageSetupArgs, void>("save_page_setup", Gate::Session, "Stores the user's page setup."));
  // The job writes the file, so when the id comes back the file at path may not be there yet or
  // may be incomplete. A caller has to wait for the job before opening it.
  t.push_back(pending<StartReportExportArgs, std::string>(
      "start_report_export", Gate::Session,
      "Starts a job that writes a report to path as PDF or workbook; returns the job id."));
  // The single row here with Gate::None; the others use Gate::Session. A body for it cannot count
  // on a signed-in user, an open workspace or a project, and path is its only input. If the
  // template ever came to depend on project data, the gate would have to change with it.
  t.push_back(pending<DownloadTakeoverTemplateArgs, void>(
      "download_takeover_template", Gate::None,
      "Writes the takeover workbook template to path (no session gate and no workspace needed)."));
  // The projectId is required, so the project has to exist before its history is loaded into it.
  // The workbook at path is the filled-in form of what download_takeover_template writes, so the
  // two bodies have to agree on its layout.
  t.push_back(pending<ImportTakeoverArgs, Unbuilt<"TakeoverSummary">>(
      "import_takeover", Gate::Session, "Imports a running project's history from a takeover workbook."));
  t.push_back(pending<LatestImportReportArgs, std::optional<Unbuilt<"StoredReport">>>(
      "latest_import_report", Gate::Session, "The last import report stored with the project."));
  // There is no projectId or version because the project does not exist yet; all of the input sits
  // in one AnyObject. The string returned identifies the job and not the new project, so the
  // caller has to learn the project's id once the job has finished.
  t.push_back(pending<StartProjectFromDocumentsArgs, std::string>(
      "start_project_from_documents", Gate::Session,
      "Starts a job that builds a project from contract documents; returns the job id."));
  t.push_back(
      pending<NoArgs, Unbuilt<"AiSettings">>("get_ai_settings", Gate::Session, "The user's assistant settings."));
  // apiKey sits beside settings and not inside it, so the body can send the two to different
  // stores without picking the object apart. Being optional, it can be left out when just the
  // settings change, and a stored key need not be typed again.
  t.push_back(pending<SaveAiSettingsArgs, void>(
      "save_ai_settings", Gate::Session,
      "Stores the user's assistant settings; a given apiKey goes to the credential store."));
  // Takes and returns nothing, since the user comes from the session. The assistant rows below do
  // not mention consent in their gate or arguments, so a body that depends on it has to look it up
  // itself.
  t.push_back(
      pending<NoArgs, void>("accept_ai_consent", Gate::Session, "Records the user's consent to the assistant."));
  // The mode is the optional last argument of pending, and rows that leave it out get the default.
  // Five rows pass Mode::Async: this one, the contract and BoQ readers, the rate suggestion and
  // the audit narrative. Each of them waits for the assistant. projectId and document are both
  // optional, so the question is the only input a call must have.
  t.push_back(pending<AiAskArgs, std::string>(
      "ai_ask", Gate::Session,
      "Asks the assistant a question about a project, optionally with a document to read (asynchronous).",
      Mode::Async));
  // The record holds nothing but a path, so the particulars read here cannot be stored against a
  // project. They go back to the user, and the confirmed ones are sent on through
  // apply_contract_particulars.
  t.push_back(pending<AiReadContractArgs, std::vector<Unbuilt<"AiParticular">>>(
      "ai_read_contract", Gate::Session,
      "Reads contract particulars from a contract PDF with the assistant, as a preview (asynchronous).", Mode::Async));
  // The storing half of the contract reading. It takes the particulars from the caller and does
  // not ask the assistant again, so it keeps the default mode although its neighbours are
  // asynchronous. The result is a list of strings and not void, so a caller should expect text
  // back from a successful call too.
  t.push_back(pending<ApplyContractParticularsArgs, std::vector<std::string>>(
      "apply_contract_particulars", Gate::Session, "Applies confirmed contract particulars to the project terms."));
  // Returns the named type ImportPreview and takes no projectId, so reading the PDF changes no
  // bill. Anything wrong in the reading can be put right before an import is made from it.
  t.push_back(pending<AiReadBoqArgs, ImportPreview>(
      "ai_read_boq", Gate::Session, "Reads a BoQ PDF with the assistant into an import preview (asynchronous).",
      Mode::Async));
  // Works on one item per call, while suggest_rates can cover a whole project. It takes no version
  // and returns the rate in AiRate, so putting that rate into the BoQ is a separate step.
  t.push_back(pending<AiSuggestRateArgs, Unbuilt<"AiRate">>(
      "ai_suggest_rate", Gate::Session, "A rate suggestion for a BoQ item from the assistant (asynchronous).",
      Mode::Async));
  // The text is returned, not stored. save_audit_narrative keeps it under the same runId, which
  // leaves the user room to edit it in between. If the second call is left out, the run keeps the
  // narrative it had.
  t.push_back(pending<AiAuditNarrativeArgs, std::string>(
      "ai_audit_narrative", Gate::Session, "A narrative of an audit run written by the assistant (asynchronous).",
      Mode::Async));
  t.push_back(pending<NoArgs, std::vector<Unbuilt<"BackupInfo">>>("list_backups", Gate::Session,
                                                                  "The backups of the open workspace."));
  // No path is taken, so the place of the backup is for the body to choose, whereas
  // start_project_backup writes where the caller says. This row covers the workspace and that one
  // a single project.
  t.push_back(pending<NoArgs, std::string>("backup_workspace_now", Gate::Session,
                                           "Takes a manual backup of the whole workspace."));
  // Signing everyone out includes the caller, so the session that passed the gate is gone
  // afterwards and commands with a session gate need a new sign-in. The path is just a string to
  // the record; that it names one of this workspace's backups, as list_backups shows them, is for
  // the body to establish. The same goes for the administrator condition, which the gate value
  // does not express.
  t.push_back(pending<RestoreBackupArgs, void>(
      "restore_backup", Gate::Session,
      "Restores the workspace from one of its backups (administrators only); signs everyone out."));
  t.push_back(pending<StartProjectBackupArgs, std::string>(
      "start_project_backup", Gate::Session,
      "Starts a job that writes a project backup pack to path; returns the job id."));
  // Writes the project file within the call and returns nothing, while start_project_backup hands
  // its work to a job and returns an id. When this call succeeds the file is finished, and
  // read_cvz_info, import_cvz_new or merge_cvz can take its path.
  t.push_back(
      pending<ExportCvzArgs, void>("export_cvz", Gate::Session, "Writes a project file of one project to path."));
  // Needs just the path, so a caller can look at a file before deciding between import_cvz_new and
  // merge_cvz. No project has to be chosen first, and none is changed.
  t.push_back(pending<ReadCvzInfoArgs, Unbuilt<"CvzInfo">>("read_cvz_info", Gate::Session,
                                                           "The manifest facts of a project file."));
  // The code and name come from the caller and not from the file, so one file can be imported more
  // than once under different codes. epsNodeId places the new project. There is no version,
  // because no existing project is being changed.
  t.push_back(pending<ImportCvzNewArgs, Unbuilt<"MergeReport">>("import_cvz_new", Gate::Session,
                                                                "Imports a project file as a new project."));
  // Merging does change an existing project, so projectId and version are required here and absent
  // from import_cvz_new. The force flag is a plain bool, so a caller has to send true on purpose
  // to get the forced merge. Both rows return a MergeReport, so one reader serves for both.
  t.push_back(pending<MergeCvzArgs, Unbuilt<"MergeReport">>("merge_cvz", Gate::Session,
                                                            "Merges a project file into an existing project."));
  // The result is a list of integers and not a single one, because one call adds several projects.
  // As with restore_backup, the administrator condition stands in the description while the gate
  // asks for a session.
  t.push_back(pending<NoArgs, std::vector<int32_t>>(
      "add_demo_projects", Gate::Session, "Adds the three demo projects to the open workspace (administrators only)."));
  t.push_back(pending<GetQsCalendarArgs, Unbuilt<"CalendarView">>("get_qs_calendar", Gate::Session,
                                                                  "The QS calendar of one month (month as YYYY-MM)."));
  t.push_back(pending<SaveQsTaskArgs, int32_t>("save_qs_task", Gate::Session, "Saves a QS task."));
  // This delete takes projectId and version along with the id, unlike delete_sheet or
  // delete_notice, which leave the project out. The body can therefore check that the task belongs
  // to the project named.
  t.push_back(pending<DeleteQsTaskArgs, void>("delete_qs_task", Gate::Session, "Deletes a QS task."));
  // A task can occur more than once, so taskId alone is not enough and date picks the occurrence.
  // The done flag gives the state to reach and does not toggle it: sending true twice for the same
  // date asks for the same end state, and false takes the mark back.
  t.push_back(pending<SetQsTaskDoneArgs, void>("set_qs_task_done", Gate::Session,
                                               "Marks one occurrence of a task done or not done."));
  // One flag covers both sides of the comparison: {periodA: 7, periodB: 9, certified: true}
  // compares the certified figures of both applications, and false the applied ones. Applied
  // against certified cannot be asked for in one call. The record does not require the two periods
  // to differ or to belong to one project.
  t.push_back(pending<ForensicCompareArgs, Unbuilt<"ForensicView">>(
      "forensic_compare", Gate::Session,
      "An item-by-item comparison of two payment applications, applied or certified."));
  // Takes a list of projects and no version, since it just reads. The type allows an empty list
  // and repeated ids; if [3, 3] were summed as it stands, project 3 would count twice, so the body
  // has to settle how repeats are treated.
  t.push_back(pending<ConsolidatedBoqArgs, Unbuilt<"ConsolidatedView">>(
      "consolidated_boq", Gate::Session, "The BoQ consolidated across the given projects."));
}

}  // namespace corvane
