// The takeover's run, and its payment history: past certificates become
// history-only applications, payments are recorded against them.
#include <algorithm>
#include <new>
#include <unordered_set>
#include <utility>

#include "repo/documents/reads.h"
#include "repo/project_write.h"
#include "repo/takeover/import_steps.h"
#include "repo/valuation/reads.h"
#include "util/numbers.h"
#include "util/pause_point.h"
#include "util/protected_paths.h"
#include "util/text.h"

namespace corvane {
namespace {

// A payment that names no certificate is often the advance: the payment log
// records payments against certificates only, and the advance itself
// follows from the contract terms.
constexpr std::string_view kNoCertificateFix =
    "Give the IPC no. of a certificate of this sheet or of the project. An advance payment is not recorded as a "
    "payment: its amount follows from the advance % in Contract and cut-off calendar, so leave its row out.";

std::optional<std::string> optional_amount(const TakeoverRow& row, std::string_view label) {
  const std::string text = row_text(row, label);
  if (trim_ws(text).empty()) return std::nullopt;
  return without_commas(text);
}

Hist hist_of(const TakeoverRow& row) {
  return {row_amount_text(row, "Work done"),
          row_amount_text(row, "Variations"),
          row_amount_text(row, "Claims"),
          row_amount_text(row, "Materials on site"),
          row_amount_text(row, "Gross"),
          row_amount_text(row, "Retention"),
          row_amount_text(row, "Advance recovered"),
          row_amount_text(row, "Other deductions"),
          optional_amount(row, "Net to date"),
          optional_amount(row, "VAT (this certificate)")};
}

// The writer reads the eight amounts of a certificate and leaves its net and
// VAT as given, but the amount certified follows from the net: a word or an
// error cell there is refused as in the other amounts, never kept to read as
// 0.00.
Status check_net_and_vat(const Hist& hist) {
  if (hist.net) CVZ_TRY_STATUS(parse_number_input(*hist.net, "Net to date"));
  if (hist.vat) CVZ_TRY_STATUS(parse_number_input(*hist.vat, "VAT"));
  return {};
}

// The certificate writer's names of the amounts, by their columns.
constexpr WriterLabel kIpcLabels[] = {{"Work done", "Work done"},
                                      {"Variations", "Variations"},
                                      {"Claims", "Claims"},
                                      {"MOS", "Materials on site"},
                                      {"Gross", "Gross"},
                                      {"Retention", "Retention"},
                                      {"Advance", "Advance recovered"},
                                      {"Deductions", "Other deductions"},
                                      {"Net to date", "Net to date"},
                                      {"VAT", "VAT (this certificate)"}};
constexpr WriterLabel kPaymentLabels[] = {{"Amount", "Amount"}};

// "1196000.00" as "1,196,000.00", the way amounts stand in findings.
std::string grouped_amount(std::string_view amount) {
  const size_t sign = !amount.empty() && amount.front() == '-' ? 1 : 0;
  size_t point = amount.find('.');
  if (point == std::string_view::npos) point = amount.size();
  std::string out(amount.substr(0, sign));
  for (size_t i = sign; i < point; ++i) {
    if (i > sign && (point - i) % 3 == 0) out += ',';
    out += amount[i];
  }
  out += amount.substr(point);
  return out;
}

// A payment row is recorded whatever it brings the certificate to; one that
// leaves a certificate paid beyond its amount due (the template's example row
// left in, say) is pointed out on the last row of this run that paid it, among
// that row's findings.
Status note_overpaid(TakeoverRun& run, const std::vector<size_t>& row_ends,
                     const std::unordered_map<int32_t, size_t>& last_row_of) {
  if (last_row_of.empty()) return {};
  CVZ_TRY_ASSIGN(const PeriodsView view, load_periods_view(run.conn, run.session, run.project_id));
  std::vector<std::pair<size_t, std::vector<ImportFinding>>> notes;
  for (const PeriodSummary& p : view.periods) {
    const auto paid_here = last_row_of.find(p.id);
    if (paid_here == last_row_of.end() || !p.certified) continue;
    const auto due = parse_decimal(*p.certified);
    const auto paid = parse_decimal(p.paid);
    if (!due || !paid || !(*paid > *due)) continue;
    std::vector<ImportFinding> note;
    push_row_change(note, TAKEOVER_SHEETS[kPaymentSheet], paid_here->second,
                    "IPC " + std::to_string(p.no) + " has an amount due of " + grouped_amount(*p.certified) +
                        " and is now paid " + grouped_amount(p.paid) + ".");
    run.budget.add_bytes(preview_bytes(note.back()));
    notes.emplace_back(paid_here->second, std::move(note));
  }
  // From the last row back, so the places of earlier rows stay put.
  std::stable_sort(notes.begin(), notes.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (auto& [row, note] : notes) {
    const auto at = run.summary.findings.begin() + static_cast<std::ptrdiff_t>(row_ends[row]);
    run.summary.findings.insert(at, note.begin(), note.end());
  }
  return {};
}

std::string payment_key(int32_t period_id, std::string_view date, std::string_view amount) {
  std::string key = std::to_string(period_id);
  key += '\x1f';
  key += date;
  key += '\x1f';
  key += amount;
  return key;
}

}  // namespace

std::optional<std::string> comparison_amount(std::string_view text) {
  auto d = parse_decimal(text);
  if (!d) return std::nullopt;
  return format_money(*d);
}

Status import_certificates(TakeoverRun& run) {
  CVZ_TRY_ASSIGN(const PeriodsView before, load_periods_view(run.conn, run.session, run.project_id));
  std::unordered_map<std::string, int32_t> by_cutoff;
  for (const PeriodSummary& p : before.periods) by_cutoff.emplace(p.cutoff, p.id);

  CVZ_TRY_ASSIGN(const TakeoverRows sheet,
                 read_takeover_sheet(run.path, TAKEOVER_SHEETS[kIpcSheet], &run.summary.findings, &run.budget));
  const std::vector<TakeoverRow>& rows = sheet.rows;
  // A row imported now, or skipped as imported before, names its application;
  // a later such row wins. Refused rows name none unless another row does.
  auto names = [&](const std::string& number, int32_t id) { run.ipc_numbers[number] = id; };
  auto refused = [&](const std::string& number) { run.ipc_numbers.try_emplace(number, std::nullopt); };
  for (size_t i = 0; i < rows.size(); ++i) {
    CVZ_TRY_STATUS(run.within_budget());
    const TakeoverRow& row = rows[i];
    const std::string number = trim_ws_copy(row_text(row, "IPC no."));
    const std::optional<std::string> cutoff = row_date_text(row_text(row, "Cut-off"));
    if (!cutoff) {
      run.finding(kIpcSheet, i, "The cut-off is not a date.");
      refused(number);
      continue;
    }
    if (auto it = by_cutoff.find(*cutoff); it != by_cutoff.end()) {
      names(number, it->second);
      continue;
    }
    const Hist hist = hist_of(row);
    if (Status amounts = check_net_and_vat(hist); !amounts.ok()) {
      run.finding(kIpcSheet, i, writer_error_text(amounts.error(), row, kIpcLabels));
      refused(number);
      continue;
    }
    const std::string given_status = row_word(row_text(row, "Status"));
    const std::string status = given_status == "paid" ? "paid" : "certified";
    CVZ_TRY_ASSIGN(const int32_t version, read_project_version(run.conn, run.project_id));
    const std::string certified_on = row_text(row, "Certified on");
    const std::optional<std::string> certified_at = row_date_text(certified_on);
    auto added = add_past_certificate(run.conn, run.session, run.project_id, version, *cutoff, status, certified_at,
                                      row_text(row, "IPC ref."), hist);
    if (added.ok()) {
      ++run.summary.certificates;
      names(number, *added);
      if (!given_status.empty() && given_status != status) {
        run.changed(kIpcSheet, i,
                    "The status " + in_quotes(row_text(row, "Status")) +
                        " is neither certified nor paid; the certificate was imported as certified.");
      }
      if (!certified_at && !trim_ws(certified_on).empty()) {
        run.changed(kIpcSheet, i,
                    "The certified-on date " + in_quotes(certified_on) +
                        " is not a date; the certificate was imported without one.");
      }
    } else {
      run.finding(kIpcSheet, i, writer_error_text(added.error(), row, kIpcLabels));
      refused(number);
    }
  }

  CVZ_TRY_STATUS(run.within_budget());
  // The applications' own numbers fill only numbers the sheet did not carry.
  CVZ_TRY_ASSIGN(const PeriodsView after, load_periods_view(run.conn, run.session, run.project_id));
  for (const PeriodSummary& p : after.periods) run.ipc_numbers.try_emplace(std::to_string(p.no), p.id);
  return {};
}

Status import_payments(TakeoverRun& run) {
  CVZ_TRY_ASSIGN(const std::vector<Payment> payments, load_payments(run.conn, run.session, run.project_id));
  std::unordered_set<std::string> existing;
  existing.reserve(payments.size());
  for (const Payment& p : payments) existing.insert(payment_key(p.period_id, p.date, p.amount));

  CVZ_TRY_ASSIGN(const TakeoverRows sheet,
                 read_takeover_sheet(run.path, TAKEOVER_SHEETS[kPaymentSheet], &run.summary.findings, &run.budget));
  const std::vector<TakeoverRow>& rows = sheet.rows;
  // Where each row's findings end, and the last row that paid each application.
  std::vector<size_t> row_ends(rows.size());
  std::unordered_map<int32_t, size_t> last_row_of;
  for (size_t i = 0; i < rows.size(); row_ends[i++] = run.summary.findings.size()) {
    CVZ_TRY_STATUS(run.within_budget());
    const TakeoverRow& row = rows[i];
    const std::string number = row_text(row, "IPC no.");
    auto named = run.ipc_numbers.find(trim_ws_copy(number));
    if (named == run.ipc_numbers.end() || !named->second) {
      run.finding(kPaymentSheet, i, "There is no IPC " + number + ".", kNoCertificateFix);
      continue;
    }
    const int32_t period_id = *named->second;
    const std::optional<std::string> date = row_date_text(row_text(row, "Payment date"));
    if (!date) {
      run.finding(kPaymentSheet, i, "The payment date is not a date.");
      continue;
    }
    const std::string amount = without_commas(row_text(row, "Amount"));
    if (auto compared = comparison_amount(amount);
        compared && existing.contains(payment_key(period_id, *date, *compared)))
      continue;
    CVZ_TRY_ASSIGN(const int32_t version, read_project_version(run.conn, run.project_id));
    auto recorded =
        record_payment(run.conn, run.session, period_id, version, *date, amount, row_text(row, "Reference"));
    if (recorded.ok()) {
      ++run.summary.payments;
      last_row_of[period_id] = i;
    } else {
      run.finding(kPaymentSheet, i, writer_error_text(recorded.error(), row, kPaymentLabels));
    }
  }
  CVZ_TRY_STATUS(note_overpaid(run, row_ends, last_row_of));
  return run.within_budget();
}

namespace {

Status run_sheets(TakeoverRun& run) {
  CVZ_TRY_STATUS(require_takeover_sheet(run.path));
  CVZ_TRY_STATUS(import_certificates(run));
  CVZ_TRY_STATUS(import_payments(run));
  CVZ_TRY_STATUS(import_variations(run));
  CVZ_TRY_STATUS(import_costs(run));
  return import_pool(run);
}

}  // namespace

std::optional<RunClaim> claim_takeover_import(JobHub& jobs, int32_t project_id) {
  return jobs.claim("takeover-import/" + std::to_string(project_id));
}

Result<TakeoverSummary> import_takeover_workbook(Connection& conn, const Session& session, JobHub& jobs,
                                                 int32_t project_id, const std::filesystem::path& path,
                                                 ImportBudget::Limits limits) {
  CVZ_TRY_STATUS(require_module_access(conn, session, WindowKey::Projects, Access::Write, true, project_id));
  const std::optional<RunClaim> running = claim_takeover_import(jobs, project_id);
  if (!running) return CommandError::invalid("A takeover import of this project is already running.");
  // The whole run holds the workspace's write lock: an import of the same
  // project by another program waits for it, then finds these rows already
  // imported, so no row is added twice. Each writer's write is a savepoint of
  // this transaction, so a refused row takes back only its own.
  CVZ_TRY_ASSIGN(Transaction tx, begin_project_write(conn, project_id));
  // Another program's writers, waiting on that lock, can tell why.
  const ImportSign sign = ImportSign::take(conn.file_path(), project_id);
  pause_point("takeover-import");
  TakeoverRun run{conn, session, project_id, path, {}, {}, ImportBudget(limits)};
  Status ran = [&]() -> Status {
    try {
      CVZ_TRY_STATUS(run_sheets(run));
      return save_import_report(conn, session, project_id, "takeover", takeover_summary_json(run.summary));
    } catch (const std::bad_alloc&) {
      run.budget.out_of_memory();
      return run.budget.refusal();
    }
  }();
  // A run stopped part-way stores nothing: the transaction, not committed,
  // takes back every row written before, so the corrected workbook is taken
  // over whole by the next run.
  if (!ran.ok()) return std::move(ran).error();
  CVZ_TRY_STATUS(commit_project_write(conn, tx));
  return std::move(run.summary);
}

}  // namespace corvane
