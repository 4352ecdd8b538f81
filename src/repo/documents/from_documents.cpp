// The project-from-documents job, step by step: read the contract and the
// BoQ, work out the contract's dates, create the project, apply the terms and
// keep every particular, import the BoQ and the schedule, reconcile, report.
#include "repo/documents/from_documents.h"

#include <charconv>
#include <map>

#include "auth/session.h"
#include "import/boq_pdf.h"
#include "import/pdf_text.h"
#include "repo/admin/reads.h"
#include "repo/boq/reads.h"
#include "repo/documents/reconciliation.h"
#include "repo/project_write.h"
#include "repo/schedule/reads.h"
#include "repo/valuation/reads.h"
#include "util/clock.h"
#include "util/numbers.h"
#include "util/ulid.h"

namespace corvane {

namespace {

constexpr const char* kContract = "Contract";
constexpr std::string_view kXerStep = "Importing the schedule (XER file)";

struct Particulars {
  std::vector<RecognisedParticular> found;
  std::vector<ImportFinding> findings;
};

// No contract gives an empty result with no finding, an unreadable file ends the job while no
// project exists yet, and a readable contract with nothing recognised only adds a warning.
Result<Particulars> read_contract(const std::optional<std::string>& path) {
  Particulars out;
  if (!path) return out;
  auto pages = read_pdf_page_texts(*path);
  if (!pages) return CommandError::invalid(command_error_message(pages.error()));
  out.found = recognise_particulars(*pages);
  if (out.found.empty()) {
    out.findings.push_back(
        new_finding("warn", kContract, "No contract particulars were recognised in the contract.",
                    "Enter the contract terms in Contract and cut-off calendar, or switch on the AI assistant to read "
                    "the contract."));
  }
  return out;
}

ProjectInput project_input(const FromDocsInput& in, const ContractDates& dates) {
  // The values are matched to the fields by position, so this order must follow the declaration of
  // ProjectInput; the contract dates go in here and not through the terms.
  return ProjectInput{in.eps_node_id,
                      in.code,
                      in.name,
                      in.client,
                      "",
                      "",
                      in.currency,
                      CodeText<ProjectStatus>(std::string("active")),
                      in.contract_type,
                      dates.start,
                      dates.completion};
}

// Changes the terms as the particular's key says; answers whether the key
// counts as applied once the terms are saved.
bool apply_to_terms(Terms& terms, const RecognisedParticular& p, const ContractDates& dates) {
  // Maps each key to the member it sets, so a further percentage term needs only one more entry.
  const std::map<std::string_view, std::string Terms::*> percentages{
      {"retention_pct", &Terms::retention_pct},
      {"retention_limit_pct", &Terms::retention_limit_pct},
      {"advance_pct", &Terms::advance_pct},
      {"recovery_pct", &Terms::recovery_pct},
      {"vat_pct", &Terms::vat_pct},
  };
  if (auto it = percentages.find(p.key); it != percentages.end()) {
    // The text is copied as it was recognised; a value the terms do not accept shows up only when
    // they are saved.
    terms.*(it->second) = p.value;
    return true;
  }
  if (p.key == "dlp" || p.key == "payment_days") {
    // The parenthesised conditional yields the field itself, so one assignment serves both keys.
    if (auto days = parse_int32_text(p.value)) (p.key == "dlp" ? terms.dlp_days : terms.pay_days) = *days;
    return true;
  }
  // The dates were written when the project was inserted, so these two keys change no term and
  // count as applied only if a date was worked out.
  if (p.key == "commencement") return dates.start.has_value();
  if (p.key == "time_for_completion") return dates.completion.has_value();
  return false;
}

// Parameter 7 is bound once and used twice, so a new row has equal created and updated times.
Status insert_contract_data(Connection& conn, int32_t project_id, const RecognisedParticular& p,
                            const std::string& source_file) {
  return conn.execute(
      "INSERT INTO contract_data (uuid, project_id, key, value, source_page, source_file, created_at, updated_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7)",
      new_ulid(), project_id, std::string(p.key), p.value, static_cast<int64_t>(p.page), source_file, now_timestamp());
}

// Step 5: the terms and one contract-data row per particular. Terms that
// cannot be saved are a finding, and then nothing counts as applied.
Result<std::vector<DocsParticular>> apply_particulars(Connection& conn, const Session& s, int32_t project_id,
                                                      const Particulars& particulars, const ContractDates& dates,
                                                      const std::string& source_file,
                                                      std::vector<ImportFinding>& findings) {
  // With nothing recognised the terms are neither loaded nor saved.
  if (particulars.found.empty()) return std::vector<DocsParticular>{};
  // The project's current terms are the starting point, so a term the contract does not mention
  // keeps its value when the whole record is saved.
  CVZ_TRY_ASSIGN(Terms terms, load_terms(conn, s, project_id));
  std::set<std::string, std::less<>> applied;
  for (const auto& p : particulars.found) {
    // The contract-data row is written whether or not the key changed a term, so a particular that
    // cannot be applied is still kept.
    if (apply_to_terms(terms, p, dates)) applied.emplace(p.key);
    CVZ_TRY_STATUS(insert_contract_data(conn, project_id, p, source_file));
  }
  CVZ_TRY_ASSIGN(const int32_t version, read_project_version(conn, project_id));
  // Any error from the save becomes a warning and the job goes on, since the project already
  // exists and the terms can be entered by hand.
  if (auto saved = save_terms(conn, s, project_id, version, std::move(terms)); !saved) {
    findings.push_back(new_finding(
        "warn", kContract, "The contract terms could not all be applied: " + command_error_message(saved.error()),
        "Check them in Contract and cut-off calendar."));
    applied.clear();
  }
  return build_docs_particulars(particulars.found, applied);
}

// Steps 8 and 9's schedule part: the import, its dates and the WBS mapping.
Result<std::map<int32_t, std::string>> import_schedule(JobContext& ctx, Connection& conn, const Session& s,
                                                       int32_t project_id, const std::string& xer,
                                                       const ContractDates& dates, const BoqView& view,
                                                       DocsReport& report) {
  (void)report_job_progress(ctx, 50, kXerStep);
  CVZ_TRY_ASSIGN(const int32_t schedule_id, import_xer_file(conn, s, project_id, xer, ctx));
  CVZ_TRY_ASSIGN(std::vector<ScheduleRow> schedules, load_schedule_rows(conn, s, project_id));
  // If the imported schedule is not among the rows, the activity count stays 0 and the date checks
  // are skipped.
  if (auto row = find_schedule_row(std::move(schedules), schedule_id)) {
    report.activities = row->activities;
    for (auto& f : check_schedule_dates(dates.start, dates.completion, *row)) report.findings.push_back(std::move(f));
  }
  CVZ_TRY_ASSIGN(WbsMapping mapping, map_bills_to_wbs(conn, s, project_id, view));
  for (auto& f : mapping.findings) report.findings.push_back(std::move(f));
  // The explicit move is needed because a member of a local is not moved by a plain return.
  return std::move(mapping.mapped_cost);
}

}  // namespace

// Gives one entry per particular in the order found. The applied mark goes by key, so two
// particulars with the same key share it.
std::vector<DocsParticular> build_docs_particulars(const std::vector<RecognisedParticular>& particulars,
                                                   const std::set<std::string, std::less<>>& applied) {
  std::vector<DocsParticular> out;
  for (const auto& p : particulars) {
    out.push_back(
        {std::string(p.label), p.value, static_cast<int32_t>(p.page), p.snippet, applied.find(p.key) != applied.end()});
  }
  return out;
}

// The texts it gives are empty when a date cannot be worked out. A start of 2024-01-01 with 366
// days gives a completion of 2025-01-01.
ContractDates contract_dates(const std::vector<RecognisedParticular>& particulars) {
  ContractDates out;
  std::optional<Date> start;
  const RecognisedParticular* time = nullptr;
  for (const auto& p : particulars) {
    // When a key occurs more than once the last one wins, even if its date cannot be read.
    if (p.key == "commencement") start = Date::parse_iso(p.value);
    if (p.key == "time_for_completion") time = &p;
  }
  // Without a start there is no completion either, since the contract gives it as a number of days
  // from the start.
  if (!start) return out;
  out.start = start->to_string();
  if (!time) return out;
  uint64_t days = 0;
  // The whole text must be digits: "365 days", a minus sign or a number too large for 64 bits
  // counts as 0 days, which puts completion on the start date.
  const auto [end, ec] = std::from_chars(time->value.data(), time->value.data() + time->value.size(), days);
  if (ec != std::errc() || end != time->value.data() + time->value.size()) days = 0;
  // A completion past the last date the calendar holds is left out.
  const int64_t room = Date{9999, 12, 31}.to_days() - start->to_days();
  // Compared as unsigned before the cast, so a huge number cannot wrap to a negative one. From
  // 9999-12-01 the room is 30 days, so 31 gives no completion.
  if (days <= static_cast<uint64_t>(room)) out.completion = start->add_days(static_cast<int64_t>(days)).to_string();
  return out;
}

Result<JobEnd> run_project_from_documents(JobContext& ctx, Connection& conn, const Session& s,
                                          const FromDocsInput& input) {
  // There is no project yet to be a member of, hence the project id of 0.
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Projects, Access::Write, false, 0));
  if (!input.boq && !input.xer && !input.contract) return CommandError::invalid("Choose at least one document.");

  // A true answer means the job is to stop; up to the creation of the project that leaves nothing
  // behind.
  if (report_job_progress(ctx, 5, "Reading the contract")) return JobEnd::Stopped;
  CVZ_TRY_ASSIGN(const Particulars particulars, read_contract(input.contract));
  DocsReport report;
  report.contract_given = input.contract.has_value();
  report.findings = particulars.findings;

  if (report_job_progress(ctx, 15, "Reading the BOQ")) return JobEnd::Stopped;
  std::optional<BoqDocument> document;
  if (input.boq) {
    CVZ_TRY_ASSIGN(BoqDocument read, read_boq_document(*input.boq));
    // Rows that cannot be saved refuse the job before the project exists.
    if (!read.preview.rows.empty()) {
      // A BoQ with no rows is not refused: the job goes on and its findings still reach the
      // report.
      if (auto refused = unsaveable_preview_refusal(read.preview)) return *refused;
    }
    // Set even when the BoQ gave no rows, so later steps can tell an empty BoQ from none at all.
    document = std::move(read);
  }
  const ContractDates dates = contract_dates(particulars.found);

  // The last point where a stop is obeyed; the progress calls after it ignore their answer.
  if (report_job_progress(ctx, 20, "Creating the project")) return JobEnd::Stopped;
  // The project is about to exist: from here the job finishes what it began.
  ctx.hold_to_end();
  CVZ_TRY_ASSIGN(const ProjectSummary project, insert_project(conn, s, project_input(input, dates)));
  const int32_t project_id = project.id;
  report.project_id = project_id;

  // The findings list is passed by reference, so a failed save of the terms adds its warning to
  // those from reading the contract.
  CVZ_TRY_ASSIGN(report.particulars, apply_particulars(conn, s, project_id, particulars, dates,
                                                       input.contract.value_or(""), report.findings));

  (void)report_job_progress(ctx, 35, "Importing the BOQ");
  if (document) {
    const ImportPreview& preview = document->preview;
    for (const auto& f : preview.findings) report.findings.push_back(f);
    if (!preview.rows.empty()) {
      // Read again because applying the terms may have moved the version, and the import is saved
      // against the current one.
      CVZ_TRY_ASSIGN(const int32_t version, read_project_version(conn, project_id));
      CVZ_TRY_STATUS(save_boq_import(conn, s, project_id, version, preview));
      report.items = static_cast<int32_t>(preview.rows.size());
    }
  }
  // Loaded after the import, and also when there was none, because the price check, the schedule
  // mapping and the reconciliation all work from this view.
  CVZ_TRY_ASSIGN(const BoqView view, load_boq_view(conn, s, project_id));
  if (auto f = check_contract_price(particulars.found, document.has_value(), view)) report.findings.push_back(*f);

  // Stays empty without a schedule, and the reconciliation is then built with no planned costs.
  std::map<int32_t, std::string> mapped_cost;
  if (input.xer) {
    CVZ_TRY_ASSIGN(mapped_cost, import_schedule(ctx, conn, s, project_id, *input.xer, dates, view, report));
  }

  (void)report_job_progress(ctx, 90, "Reconciling");
  // Built before the check on the next line, which reads the finished rows.
  report.reconciliation = build_reconciliation_rows(view.bills, mapped_cost, document);
  for (auto& f : check_bill_totals(report.reconciliation)) report.findings.push_back(std::move(f));

  // Saved last so that it holds the findings of every step; a failure here ends the job with an
  // error and not as completed.
  CVZ_TRY_STATUS(save_import_report(conn, s, project_id, "documents", serialize_docs_report(report)));
  (void)report_job_progress(ctx, 99, "Done");
  return JobEnd::Completed;
}

}  // namespace corvane
