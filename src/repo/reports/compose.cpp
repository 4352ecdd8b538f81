// compose_report: finds the catalogue row, checks access to its window,
// starts the document from the project row and today's date, runs the
// key's builder and makes the Arabic edition when it is asked for.
#include "repo/reports/compose.h"

#include "domain/reports/arabic.h"
#include "repo/boq/reads.h"
#include "repo/reports/catalogue.h"
#include "repo/reports/reads.h"
#include "util/clock.h"
#include "util/numbers.h"
#include "util/text.h"

namespace corvane {

namespace {

using Builder = Status (*)(const ReportInput&, ReportDoc&);

// Maps a key to its builder, or to null when it has none. There is no default case, so a compiler
// that warns about unhandled enumerators can point out a key added without a builder.
Builder builder_of(ReportKey key) {
  switch (key) {
    case ReportKey::Boq: return &build_boq_report;
    case ReportKey::BoqSummary: return &build_boq_summary_report;
    case ReportKey::Ipc: return &build_ipc_report;
    case ReportKey::IpcItems: return &build_ipc_items_report;
    case ReportKey::IpcCalendar: return &build_ipc_calendar_report;
    case ReportKey::PaymentLog: return &build_payment_log_report;
    case ReportKey::VoRegister: return &build_vo_register_report;
    case ReportKey::VoDetail: return &build_vo_detail_report;
    case ReportKey::PsStatement: return &build_ps_statement_report;
    case ReportKey::Milestones: return &build_milestones_report;
    case ReportKey::Engineering: return &build_engineering_report;
    case ReportKey::FinalAccount: return &build_final_account_report;
    case ReportKey::Irs: return &build_irs_report;
    case ReportKey::Sheets: return &build_sheets_report;
    case ReportKey::Expenses: return &build_expenses_report;
    case ReportKey::Subcontracts: return &build_subcontracts_report;
    case ReportKey::ScStatements: return &build_sc_statements_report;
    case ReportKey::CashFlow: return &build_cash_flow_report;
    case ReportKey::EarnedValue: return &build_earned_value_report;
    case ReportKey::Cvr: return &build_cvr_report;
    // Keys that share a builder are told apart inside it by doc.key, so compose_report must set
    // the key before it calls the builder.
    case ReportKey::CostReport:
    case ReportKey::CostCategory: return &build_cost_report;
    case ReportKey::HealthCheck: return &build_health_check_report;
    case ReportKey::Issues: return &build_issues_report;
    case ReportKey::RegRisk:
    case ReportKey::RegClaims:
    case ReportKey::RegBonds:
    case ReportKey::RegTenders:
    case ReportKey::RegClarifications:
    case ReportKey::RegDayworks:
    case ReportKey::RegContra:
    case ReportKey::RegCommitments:
    case ReportKey::RegPriceAdjustment: return &build_register_report;
    case ReportKey::Notices: return &build_notices_report;
    case ReportKey::Tender: return &build_tender_report;
    case ReportKey::Quotations: return &build_quotations_report;
    case ReportKey::RateAnalyses: return &build_rate_analyses_report;
    // Built by its own area, never through this frame: the catalogue has no row for it.
    case ReportKey::CommercialAudit: break;
  }
  // compose_report turns this null into an error instead of calling it.
  return nullptr;
}

}  // namespace

ReportTable make_report_table_with_total(const ReportColumns& columns, std::vector<std::vector<std::string>> rows) {
  ReportTable t = make_report_table(columns, std::move(rows));
  // Without rows the total stays unset, so callers must test it before they change its cells.
  if (t.rows.empty()) return t;
  // The total has one cell for every column, empty until filled, so a caller can address its cells
  // by column index.
  std::vector<std::string> total(t.columns.size());
  for (std::size_t c = 0; c < t.columns.size(); ++c) {
    // The first column always takes the label and is never summed, even if its kind is Money.
    if (c == 0) {
      total[c] = "Total";
      continue;
    }
    if (t.columns[c].kind != ReportColKind::Money) continue;
    Decimal sum;
    for (const auto& row : t.rows) {
      // A row may be shorter than the column list; its missing cells count as nothing.
      if (c >= row.size()) continue;
      auto v = parse_number_input(row[c], "");
      if (v.ok()) sum += v.value();
    }
    // Rounding comes after the sum: 0.004 and 0.004 total 0.01, where rounding each cell first
    // would give 0.00.
    total[c] = format_money_rounded(sum);
  }
  t.total = std::move(total);
  return t;
}

// Only a number with fewer than two decimals is rewritten: "7" becomes "7.00", while "0.125" comes
// back exactly as given. The trim serves the parsing alone, so a text returned unchanged keeps its
// outer spaces.
std::string rate_cell(std::string_view rate) {
  const auto value = parse_decimal(trim_ws(rate));
  if (!value || value->scale() >= 2) return std::string(rate);
  return value->rescale(2).value_or(*value).to_string();
}

Result<std::unordered_map<int32_t, std::string>> deleted_item_labels(const ReportInput& in,
                                                                     const std::vector<int32_t>& ids) {
  CVZ_TRY_ASSIGN(auto refs, deleted_item_refs(in.conn, in.project_id, ids));
  // The mark is appended in place through the reference, so the map returned already holds the
  // finished labels.
  for (auto& [id, ref] : refs) ref += kDeletedMark;
  return refs;
}

std::unordered_map<int32_t, std::string> map_item_refs(const std::vector<ItemRow>& items) {
  std::unordered_map<int32_t, std::string> refs;
  refs.reserve(items.size());
  // emplace keeps the first reference if an id occurs twice.
  for (const auto& i : items) refs.emplace(i.id, i.reference);
  return refs;
}

// The row is found first because it names the window to check, and access is settled before any
// project data is read. Only the row's own window is checked here; the ones in its also list are
// left to the builder.
Result<ReportDoc> compose_report(Connection& conn, const Session& s, int32_t project_id, std::string_view key,
                                 const ReportParams& params) {
  const CatalogueRow* row = find_report(key);
  if (!row) return CommandError::invalid("Unknown report.");
  CVZ_TRY_STATUS(require_module_access(conn, s, row->module, Access::Read, true, project_id));

  ReportDoc doc;
  {
    // The inner scope ends the statement before the builder runs its own queries on the same
    // connection. A project id with no row stops the report at expect_row.
    CVZ_TRY_ASSIGN(Statement st,
                   conn.query("SELECT code || ' — ' || name, currency FROM projects WHERE id = ?1", project_id));
    CVZ_TRY_STATUS(st.expect_row());
    doc.project = st.text(0);
    doc.currency = st.text(1);
  }
  // The frame is filled before the builder runs, because a builder may read it (the cost report
  // reads the key) or add to it, such as a subtitle.
  doc.key = row->key;
  doc.title = std::string(row->title);
  doc.date = local_today().to_string();
  doc.lang = ReportLang::En;
  doc.landscape = row->landscape;

  Builder build = builder_of(row->key);
  if (!build) return CommandError::invalid("Unknown report.");
  CVZ_TRY_STATUS(build(ReportInput{conn, s, project_id, params}, doc));

  // Translation comes last because it works on the finished document, blocks included. Asking for
  // Arabic where the row does not offer it is no error: the report stays in English.
  if (row->arabic && params.lang && *params.lang == "ar") {
    doc.lang = ReportLang::Ar;
    translate_report_arabic(doc);
  }
  return doc;
}

}  // namespace corvane
