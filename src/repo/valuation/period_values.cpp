// Writing an application's header values. The status is read before the
// transaction and the version lock inside it refuses the call when a status
// change committed in between; each value is checked just before its own
// update, so a refusal half way rolls back the values already written.
#include "repo/valuation/period_values.h"

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "repo/project_write.h"
#include "repo/valuation/inputs.h"
#include "repo/valuation/periods.h"
#include "repo/valuation/views.h"
#include "util/clock.h"
#include "util/error.h"
#include "util/numbers.h"
#include "util/stored_enum.h"
#include "util/text.h"

namespace corvane {
namespace {

struct StoredValuesState {
  ApplicationStatus status = ApplicationStatus::Draft;
  bool has_hist = false;
  // Certified and paid applications keep their deductions.
  bool locked() const { return is_certified_or_paid(status); }
};

Result<StoredValuesState> read_period_state(Connection& conn, int32_t period_id) {
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT status, hist IS NOT NULL FROM periods WHERE id = ?1", period_id));
  CVZ_TRY_STATUS(st.expect_row());
  CVZ_TRY_ASSIGN(const ApplicationStatus status, checked_enum<ApplicationStatus>(st, 0));
  return StoredValuesState{status, st.boolean(1)};
}

Result<int64_t> read_money(const std::string& text, const char* label) {
  CVZ_TRY_ASSIGN(const Decimal d, parse_number_input(text, label));
  return scale_money_or_error(d, label);
}

// One column of the application's row. The column name comes from the
// callers below, never from input.
template <class V>
Status set_column(Connection& conn, int32_t period_id, const char* column, const V& value) {
  return conn.execute(std::string("UPDATE periods SET ") + column + " = ?2 WHERE id = ?1", period_id, value);
}

nlohmann::json audit_text(const std::optional<std::string>& v) {
  return v ? nlohmann::json(*v) : nlohmann::json(nullptr);
}

Status write_values(Connection& conn, int32_t id, const StoredValuesState& p, const PeriodValues& v) {
  if (v.cutoff) {
    if (p.status != ApplicationStatus::Draft || p.has_hist)
      return CommandError::invalid("The cut-off can only change while the application is a draft.");
    CVZ_TRY_ASSIGN(const Date d, parse_required_date(*v.cutoff, "Cut-off"));
    CVZ_TRY_STATUS(set_column(conn, id, "cutoff", d.to_string()));
  }
  if (v.materials_on_site) {
    if (p.status != ApplicationStatus::Draft)
      return CommandError::invalid("Materials on site (applied) can only change in a draft.");
    CVZ_TRY_ASSIGN(const int64_t c, read_money(*v.materials_on_site, "Materials on site"));
    CVZ_TRY_STATUS(set_column(conn, id, "mos_c", c));
  }
  if (v.materials_on_site_certified) {
    if (p.status != ApplicationStatus::Submitted)
      return CommandError::invalid("Certified materials on site can only change once submitted.");
    CVZ_TRY_ASSIGN(const int64_t c, read_money(*v.materials_on_site_certified, "Materials on site"));
    CVZ_TRY_STATUS(set_column(conn, id, "mos_appr_c", c));
  }
  if (v.other_deductions) {
    if (p.locked()) return CommandError::invalid("A certified application is locked.");
    std::optional<int64_t> c;  // blank: carry the previous deductions forward
    if (!trim_ws(*v.other_deductions).empty()) {
      CVZ_TRY_ASSIGN(c, read_money(*v.other_deductions, "Deductions"));
    }
    CVZ_TRY_STATUS(set_column(conn, id, "ded_c", c));
  }
  if (v.ipc_ref) CVZ_TRY_STATUS(set_column(conn, id, "ipc_ref", std::string(trim_ws(*v.ipc_ref))));
  if (v.notes) CVZ_TRY_STATUS(set_column(conn, id, "notes", *v.notes));
  return set_column(conn, id, "updated_at", now_timestamp());
}

}  // namespace

Result<int32_t> write_period_values(Connection& conn, const Session& s, int32_t period_id, int32_t version,
                                    const PeriodValues& values) {
  CVZ_TRY_ASSIGN(const int32_t project_id, find_period_project(conn, period_id));
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::PaymentApplications, Access::Write, true, project_id));
  CVZ_TRY_ASSIGN(const StoredValuesState state, read_period_state(conn, period_id));

  return with_project_write(conn, project_id, version, [&](ProjectWrite& w) -> Status {
    CVZ_TRY_STATUS(write_values(conn, period_id, state, values));
    // The texts as sent; notes stay out of the trail.
    const nlohmann::json after = {{"cutoff", audit_text(values.cutoff)},
                                  {"mos", audit_text(values.materials_on_site)},
                                  {"mosAppr", audit_text(values.materials_on_site_certified)},
                                  {"ded", audit_text(values.other_deductions)},
                                  {"ipcRef", audit_text(values.ipc_ref)}};
    return w.audit(s, "period", period_id, "set_values", std::nullopt, after);
  });
}

Result<PeriodPatch> set_period_values(Connection& conn, const Session& s, int32_t period_id, int32_t version,
                                      const PeriodValues& values, ValuationCache* cache) {
  CVZ_TRY_ASSIGN(const int32_t written, write_period_values(conn, s, period_id, version, values));
  CVZ_TRY_ASSIGN(const int32_t project_id, period_project_id(conn, period_id));
  CVZ_TRY_ASSIGN(const std::shared_ptr<const PreparedValuation> prepared,
                 load_prepared_valuation(conn, s, project_id, cache));
  const ValuationViews views(*prepared);
  const std::optional<size_t> k = views.position_of(period_id);
  if (!k) return CommandError::not_found("Payment application not found.");
  PeriodPatch patch = views.patch(*k, {});
  // The version this write set: a change someone saves meanwhile is then a
  // conflict for the window, not passed over.
  patch.version = written;
  return patch;
}

}  // namespace corvane
