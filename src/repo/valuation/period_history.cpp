// Past certificates: interim certificates issued before the project came into
// the system, entered as applications that carry the certificate's stored
// values instead of item quantities. They stand in the sequence of
// applications like any certified or paid one, so later applications
// continue their numbering and cut-offs. Every check, including the order of
// cut-offs against the last live application, runs before the write
// transaction, so a refused call leaves nothing behind.
#include "repo/valuation/reads.h"

#include <string_view>

#include "repo/project_write.h"
#include "util/clock.h"
#include "util/error.h"
#include "util/numbers.h"
#include "util/stored_enum.h"
#include "util/text.h"
#include "util/ulid.h"

namespace corvane {
namespace {

// The amounts a certificate must state as numbers, in the order they are
// tested. The texts themselves are stored as typed.
struct HistAmount {
  std::string Hist::*text;
  const char* label;
};
constexpr HistAmount kHistAmounts[] = {
    {&Hist::work_done, "Work done"},      {&Hist::variations, "Variations"}, {&Hist::claims, "Claims"},
    {&Hist::materials_on_site, "MOS"},    {&Hist::gross, "Gross"},           {&Hist::retention, "Retention"},
    {&Hist::advance_recovery, "Advance"}, {&Hist::deductions, "Deductions"},
};

// Each amount is money as every other money field reads it: a number within
// the stored range, to the cent. A certificate's figures are summed into
// later applications and earned value, where a figure out of range or past
// the cent would give nonsense.
Status check_hist_amounts(const Hist& h) {
  for (const auto& a : kHistAmounts) {
    CVZ_TRY_ASSIGN(const Decimal amount, parse_number_input(h.*a.text, a.label));
    if (amount.normalize().scale() > 2)
      return CommandError::invalid(std::string(a.label) + " must have at most 2 decimals.");
    if (!scale_money(amount)) return CommandError::invalid(std::string(a.label) + " is too large.");
  }
  return {};
}

struct LastPeriod {
  int32_t no = 0;
  std::string cutoff;
  ApplicationStatus status = ApplicationStatus::Draft;
};

Result<std::optional<LastPeriod>> last_live_period(Connection& conn, int32_t project_id) {
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT no, cutoff, status, hist FROM periods "
                                          "WHERE project_id = ?1 AND deleted_at IS NULL ORDER BY no DESC LIMIT 1",
                                          project_id));
  CVZ_TRY_ASSIGN(const bool row, st.step());
  if (!row) return std::optional<LastPeriod>();
  CVZ_TRY_ASSIGN(const ApplicationStatus status, checked_enum<ApplicationStatus>(st, 2));
  return std::optional<LastPeriod>(LastPeriod{st.int32(0), st.text(1), status});
}

}  // namespace

Result<int32_t> add_past_certificate(Connection& conn, const Session& s, int32_t project_id, int32_t version,
                                     const std::string& cutoff, const std::string& status,
                                     const std::optional<std::string>& certified_at, const std::string& ipc_ref,
                                     const Hist& hist) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::PaymentApplications, Access::Write, true, project_id));
  CVZ_TRY_ASSIGN(const Date cutoff_date, parse_required_date(cutoff, "Cut-off"));
  const std::string date = cutoff_date.to_string();
  const std::optional<ApplicationStatus> past_status = enum_from_text<ApplicationStatus>(status);
  if (!past_status || !is_certified_or_paid(*past_status))
    return CommandError::invalid("A past certificate is certified or paid.");
  CVZ_TRY_STATUS(check_hist_amounts(hist));

  CVZ_TRY_ASSIGN(const std::optional<LastPeriod> last, last_live_period(conn, project_id));
  int32_t no = 1;
  if (last) {
    if (!is_certified_or_paid(last->status))
      return CommandError::invalid(
          "Past certificates are added before the current applications. Remove the open application first.");
    // Stored cut-offs are YYYY-MM-DD, so text order is date order.
    if (!(date > last->cutoff))
      return CommandError::invalid("The cut-off must be after the previous certificate's cut-off.");
    no = last->no + 1;
  }

  return with_project_write(conn, project_id, version, [&](ProjectWrite& w) -> Result<int32_t> {
    const std::string now = now_timestamp();
    // The certification date is kept as given; only its absence falls back.
    const std::string certified = certified_at.value_or(date);
    CVZ_TRY_STATUS(conn.execute(
        "INSERT INTO periods (uuid, project_id, no, cutoff, status, hist_only, hist, submitted_at, certified_at, "
        "ipc_ref, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, 1, ?6, ?7, ?7, ?8, ?9, ?9)",
        new_ulid(), project_id, no, date, enum_text(*past_status), write_hist_json(hist), certified,
        std::string(trim_ws(ipc_ref)), now));
    const auto id = static_cast<int32_t>(conn.last_insert_rowid());
    // Its lines stand as entered, with the terms of today for what it leaves to them.
    CVZ_TRY_STATUS(keep_issued_certificates(conn, project_id));
    CVZ_TRY_STATUS(w.audit(s, "period", id, "add_history", std::nullopt, hist_to_json_value(hist)));
    return id;
  });
}

}  // namespace corvane
