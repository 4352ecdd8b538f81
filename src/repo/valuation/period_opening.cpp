// Opening and withdrawing payment applications. Every check runs before the
// write transaction, so a refused call leaves nothing behind.
#include "repo/valuation/period_opening.h"

#include <nlohmann/json.hpp>

#include "repo/common/checks.h"
#include "repo/common/soft_delete.h"
#include "repo/project_write.h"
#include "repo/valuation/inputs.h"
#include "util/clock.h"
#include "util/error.h"
#include "util/numbers.h"
#include "util/stored_enum.h"
#include "util/text.h"
#include "util/ulid.h"

namespace corvane {
namespace {

// The cut-off of the new application: the one given, else the rule's.
Result<std::string> choose_cutoff(const ValuationInputs& in, const std::optional<std::string>& given) {
  const std::string_view trimmed = given ? trim_ws(*given) : std::string_view();
  // A value of only spaces counts as missing, so the rule then picks the date from the loaded
  // inputs and today's local date.
  if (trimmed.empty()) return next_cutoff_date(in, local_today()).to_string();
  CVZ_TRY_ASSIGN(const Date d, parse_required_date(trimmed, "Cut-off"));
  // Written back from the parsed date rather than passed on as typed, because the caller compares
  // cut-offs as text and stores this string.
  return d.to_string();
}

}  // namespace

Result<int32_t> open_next_period(Connection& conn, const Session& s, int32_t project_id, int32_t version,
                                 const std::optional<std::string>& cutoff) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::PaymentApplications, Access::Write, true, project_id));
  CVZ_TRY_ASSIGN(const ValuationInputs in, load_valuation_inputs(conn, s, project_id));
  // Points into `in`, which therefore has to stay alive and unchanged until the lambda below has
  // used the previous application's id.
  const PeriodRow* last = in.rows.empty() ? nullptr : &in.rows.back();
  // Only a draft blocks the next application. A submitted one that is not yet certified does not,
  // and its certified quantities as they stand are then carried over.
  if (last && last->status == ApplicationStatus::Draft)
    return CommandError::invalid("IPA " + std::to_string(last->no) +
                                 " is still a draft. Submit it before starting the next one.");
  CVZ_TRY_ASSIGN(const std::string date, choose_cutoff(in, cutoff));
  // Stored cut-offs are YYYY-MM-DD, so text order is date order.
  if (last && !(date > last->cutoff))
    return CommandError::invalid("The cut-off must be after the previous application's cut-off.");
  // With IPA 4 as the last application the new one is 5; a project without applications starts at
  // 1.
  const int32_t no = last ? last->no + 1 : 1;

  // The number, the cut-off and `last` come from a read made before the lock. The version check
  // refuses the call if the project has changed since, so they still hold when the rows are
  // written.
  return with_project_write(conn, project_id, version, [&](ProjectWrite& w) -> Result<int32_t> {
    CVZ_TRY_STATUS(
        conn.execute("INSERT INTO periods (uuid, project_id, no, cutoff, status, created_at, updated_at) "
                     "VALUES (?1, ?2, ?3, ?4, 'draft', ?5, ?5)",
                     new_ulid(), project_id, no, date, now_timestamp()));
    // Read before the next insert, since a further insert on this connection can change the last
    // row id.
    const auto id = static_cast<int32_t>(conn.last_insert_rowid());
    // The certified quantity fills both the applied and the certified column: 120 applied and 100
    // certified before gives 100 and 100 here. Issued rates are not copied. The first application
    // gets no quantity rows.
    if (last) {
      // The new draft starts from what the previous one certified to date.
      CVZ_TRY_STATUS(
          conn.execute("INSERT INTO period_quantities (period_id, boq_item_id, sub_qty_s, appr_qty_s, amount_qty_s, "
                       "amount_c) SELECT ?1, boq_item_id, appr_qty_s, appr_qty_s, amount_qty_s, amount_c "
                       "FROM period_quantities WHERE period_id = ?2",
                       id, last->id));
    }
    CVZ_TRY_STATUS(w.audit(s, "period", id, "start", std::nullopt, nlohmann::json{{"no", no}, {"cutoff", date}}));
    return id;
  });
}

Status delete_last_period(Connection& conn, const Session& s, int32_t period_id, int32_t version) {
  CVZ_TRY_ASSIGN(const int32_t project_id,
                 record_project_for(conn, s, WindowKey::PaymentApplications, Access::Write,
                                    find_period_project(conn, period_id), "Payment application not found."));
  int32_t no = 0;
  bool deletable = false;
  {
    // The inner block destroys the statement before the write transaction begins.
    CVZ_TRY_ASSIGN(Statement st,
                   conn.query("SELECT no, status, hist IS NOT NULL FROM periods WHERE id = ?1", period_id));
    CVZ_TRY_ASSIGN(const bool row, st.step());
    if (!row) return CommandError::not_found("Payment application not found.");
    no = st.int32(0);
    CVZ_TRY_ASSIGN(const ApplicationStatus status, checked_enum<ApplicationStatus>(st, 1));
    // A past certificate is stored as certified or paid, so the draft test alone would refuse it;
    // its stored values let it through.
    deletable = status == ApplicationStatus::Draft || st.boolean(2);
  }
  std::optional<int32_t> max_no;
  {
    CVZ_TRY_ASSIGN(Statement st,
                   conn.query("SELECT MAX(no) FROM periods WHERE project_id = ?1 AND deleted_at IS NULL", project_id));
    CVZ_TRY_ASSIGN(const bool row, st.step());
    // MAX yields one row even when nothing matches, holding NULL, which leaves `max_no` empty.
    if (row) max_no = st.opt_int32(0);
  }
  // An empty `max_no` differs from every number and so refuses too. With live applications 1 to 5,
  // deleting 4 fails because 5 is not 4.
  if (!deletable || max_no != no)
    return CommandError::invalid("Only the last application can be deleted, and only while it is a draft.");

  // The new project version is dropped here; the caller learns only whether the deletion
  // succeeded.
  CVZ_TRY_STATUS(with_project_write(conn, project_id, version, [&](ProjectWrite& w) -> Status {
    CVZ_TRY_STATUS(mark_deleted(conn, DeletedTable::Periods, period_id, now_timestamp()));
    return w.audit(s, "period", period_id, "delete");
  }));
  return {};
}

}  // namespace corvane
