// What other areas may call of payment applications and contract terms. The
// rest of repo/valuation/ is the area's own; scripts/check-layers.sh refuses
// another area's include of it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "auth/session.h"
#include "domain/measure/records.h"
#include "domain/valuation/records.h"
#include "domain/valuation/terms.h"
#include "repo/measure/reads.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

class ValuationCache;  // app/valuation_cache.h

// The loaders below answer from `cache`, when given, whatever it holds of the
// project's state as their read sees it, and keep there what they load.

// Read access to "payment_applications" with membership, then the list.
Result<PeriodsView> load_periods_view(Connection& conn, const Session& s, int32_t project_id,
                                      ValuationCache* cache = nullptr);

// One application in full; "Payment application not found." for a missing
// or deleted one.
Result<PeriodDetail> load_period_detail(Connection& conn, const Session& s, int32_t period_id,
                                        ValuationCache* cache = nullptr);

// The list and any chosen applications in full, all answered from one load
// of the project: the view of load_periods_view, then one detail per id
// asked, in the order asked. An id that is not a live application of the
// project is "Payment application not found.".
struct ValuationAnswers {
  PeriodsView view;
  std::vector<PeriodDetail> details;
};
Result<ValuationAnswers> load_valuation_answers(Connection& conn, const Session& s, int32_t project_id,
                                                const std::vector<int32_t>& period_ids,
                                                ValuationCache* cache = nullptr);
// The same, for a caller that chooses its applications from the list.
using ChoosePeriods = std::function<std::vector<int32_t>(const PeriodsView&)>;
Result<ValuationAnswers> load_valuation_answers(Connection& conn, const Session& s, int32_t project_id,
                                                const ChoosePeriods& choose, ValuationCache* cache = nullptr);

// The amounts of an item's expense entries dated on or before the cut-off
// whose status is neither "draft" nor "rejected", summed and rounded to cents.
Decimal sum_entries_to_cutoff(const std::vector<ExpenseActual>& entries, const Date& cutoff);

// Live payments of the project's live applications, oldest date first.
Result<std::vector<Payment>> load_payments(Connection& conn, const Session& s, int32_t project_id);

// Read access to `projects` with membership, then the stored terms;
// "Not found." when the project has no terms rows.
Result<Terms> load_terms(Connection& conn, const Session& s, int32_t project_id);
// "{code} — {name}" and the currency code of a project, deleted or not.
Result<std::pair<std::string, std::string>> project_label_currency(Connection& conn, int32_t project_id);

// Writes other areas make through the applications and the terms, so that
// the version lock, the status gates and the audit trail hold whoever writes:
// a new project stores its terms inside its own creation; a running project
// taken over brings its past certificates and payments; a milestone claim
// writes its item's quantity; the measurement window's draft update and the
// subcontract application check refresh a draft application.

// Checks and stores a whole Terms record in a transaction of its own,
// raising the project's version; returns the new version.
Result<int32_t> save_terms(Connection& conn, const Session& s, int32_t project_id, int32_t expected_version,
                           Terms terms);

// The same save, joining a transaction the caller already holds, so that a
// caller can make the terms part of a larger change.
Result<int32_t> save_terms_in_transaction(Connection& conn, const Session& s, int32_t project_id,
                                          int32_t expected_version, Terms terms);

// Adds a payment to a certified or paid application in its own transaction.
Status record_payment(Connection& conn, const Session& s, int32_t period_id, int32_t version, const std::string& date,
                      const std::string& amount, const std::string& reference);

// Adds one past certificate after the project's last live application and
// returns the new application's id. The version is raised but not returned.
// A missing certification date takes the cut-off's.
Result<int32_t> add_past_certificate(Connection& conn, const Session& s, int32_t project_id, int32_t version,
                                     const std::string& cutoff, const std::string& status,
                                     const std::optional<std::string>& certified_at, const std::string& ipc_ref,
                                     const Hist& hist);

// Applies the edits in order in a transaction of its own, with one version
// bump and one audit event however many edits there are (none included);
// returns the version it set. Inside a caller's transaction it is a savepoint
// of that transaction, kept only when the caller commits. On any refusal
// nothing of the call remains.
Result<int32_t> write_period_quantities(Connection& conn, const Session& s, int32_t period_id, int32_t expected_version,
                                        const std::vector<QtyEdit>& edits);

// Runs the source named (exactly, case included) and answers the count with
// the version its write set (the stored version when nothing was written);
// "Unknown source." for any other word.
Result<DraftUpdate> update_draft(Connection& conn, const Session& s, int32_t period_id, int32_t version,
                                 std::string_view source);

// The draft update from the subcontractors' certified quantities alone;
// writes only the items whose subcontract total is above the quantity
// applied, and answers their number with the version the write set.
Result<DraftUpdate> update_draft_from_subcontracts(Connection& conn, const Session& s, int32_t period_id,
                                                   int32_t version);

// Keeps the figures of every certified or paid application of the project
// that keeps none yet (one just certified or entered, or one a project file
// brought without them), valued as the views value it now. Inside the
// caller's transaction; checks no access.
Status keep_issued_certificates(Connection& conn, int32_t project_id);

// The currency an application's figures are in: the one a certified or paid
// application was issued in, else the project's. Checks no access: callers
// have read the application itself.
Result<std::string> certificate_currency(Connection& conn, int32_t period_id);

// Writes a payment milestone's linked item's BoQ quantity as the cumulative
// applied quantity of the highest-numbered draft application (Applied) or the
// certified quantity of the highest-numbered submitted one (Certified),
// through the applications' own quantity writer. An unevidenced claim asks
// first ("CONFIRM: ...") unless `confirm`.
Status claim_milestone(Connection& conn, const Session& s, int32_t id, int32_t version, Which which, bool confirm);

// What a write changed of what the valuation reads, as the guard of figures
// sent out noted it: the bills whose items (or whose own row) it wrote, in
// id order, or, with `whole`, anything else the valuation reads (the terms,
// the applications, their quantities and payments, the baselines, the
// project's currency).
struct InputChanges {
  bool whole = false;
  // The project's terms or contract written, and nothing else the valuation
  // reads but bills: its items stand unless the contract type moved.
  bool terms = false;
  std::vector<int32_t> bills;
};

// A connection that reads the state before the write in progress, opened
// when first asked for.
using StateBeforeWrite = std::function<Result<Connection*>()>;

// What the write in progress on `conn` moves of the project's applications
// sent out; none when it moves nothing. The one answer to whether a write
// moves what an application sent out values: the whole project valued as
// the write found it (kept from the last write this program committed to it,
// when that is the state, else read through `before_write`) and as it leaves
// it (read again only where `changes` says the write wrote, the rest shared
// with the state it found). Checks no access: the write path asks it of
// every write, for the question the refusal carries.
Result<std::optional<IssuedChange>> issued_change_of_write(const StateBeforeWrite& before_write, Connection& conn,
                                                           int32_t project_id, const InputChanges& changes);
// As a write begins, before it writes: which of the valuations kept of the
// connection's workspace are of the state it starts from, so that a write
// to one of those projects needs no second connection to know it.
void note_valuations_at_begin(Connection& conn);
// What the guard valued serves the next write (repo/valuation/kept_valuations.h):
// notes dropped as a write begins, kept as it commits or rolls back.
void drop_valuation_notes();
void keep_valuations_of_write();
void forget_valuations_of_write();

// Opens the next application as a draft and returns its id.
Result<int32_t> open_next_period(Connection& conn, const Session& s, int32_t project_id, int32_t version,
                                 const std::optional<std::string>& cutoff);
// "submit", "reopen" or "certify" on the date given (none: today).
Result<int32_t> change_period_status(Connection& conn, const Session& s, int32_t period_id, int32_t version,
                                     const CodeText<PeriodAction>& action, const std::optional<std::string>& on);

}  // namespace corvane
