// The audit's revenue and dayworks checks: work measured, certified short,
// approved or signed but not yet applied for or recorded, and daywork sheets
// that are unsigned, repeated or paid without an IPC on record. The revenue
// checks run first of all; the dayworks checks last, over the register the
// revenue checks loaded.
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "repo/control/audit_checks.h"
#include "repo/registers/reads.h"
#include "util/numbers.h"
#include "util/text.h"

namespace corvane {

namespace {

// A register value as text, the empty text when the row has none.
std::string_view register_value(const RegisterRowView& row, const std::string& key) {
  auto it = row.values.find(key);
  return it == row.values.end() ? std::string_view() : std::string_view(it->second);
}

bool signed_by_engineer(const RegisterRowView& row) { return register_value(row, "signed") == "Yes"; }

bool without_ipc(const RegisterRowView& row) { return trim_ws(register_value(row, "in_ipc")).empty(); }

void check_measured_not_applied(const AuditInputs& in, AuditFindings& out) {
  const PeriodDetail& detail = *in.latest_detail;
  const std::string no = std::to_string(detail.summary.no);
  for (const auto& item : detail.items) {
    if (item.is_summary) continue;
    const Decimal applied = parse_amount_or_zero(item.applied);
    auto measured = in.measured.find(item.item_id);
    if (measured == in.measured.end() || measured->second <= applied) continue;
    auto rate = in.rate_by_item.find(item.item_id);
    const Decimal amount =
        rate == in.rate_by_item.end() ? Decimal() : ((measured->second - applied) * rate->second).round_half_away(2);
    add_finding(out, AuditArea::Revenue, AuditSeverity::High, item.item_id, amount, false,
                "Approved measurement " + format_decimal(measured->second) + " exceeds the " + format_decimal(applied) +
                    " applied in IPA " + no + ".",
                "Update the draft application from PMS & IR, or claim the measured quantity.");
  }
}

// Only a submitted or later application has an engineer's figure to compare,
// and an imported past certificate has no quantities of its own.
void check_certified_below_applied(const AuditInputs& in, AuditFindings& out) {
  const PeriodDetail& detail = *in.latest_detail;
  if (detail.summary.status == ApplicationStatus::Draft || detail.summary.hist_only) return;
  const std::string no = std::to_string(detail.summary.no);
  for (const auto& item : detail.items) {
    if (item.is_summary) continue;
    if (parse_amount_or_zero(item.certified) >= parse_amount_or_zero(item.applied)) continue;
    const Decimal amount = parse_amount_or_zero(item.applied_value) - parse_amount_or_zero(item.certified_value);
    if (amount.signum() <= 0) continue;
    add_finding(out, AuditArea::Revenue, AuditSeverity::Medium, item.item_id, amount, false,
                "Certified below applied in IPC " + no + " (" + item.certified + " of " + item.applied + ").",
                "Ask the engineer for the reason and record it, or re-claim in the next application.");
  }
}

// An approved variation with a line not yet integrated into the BoQ cannot be
// valued in an application. By reference, then id, so reruns list them alike.
Status check_variations_not_in_boq(Connection& conn, const AuditInputs& in, AuditFindings& out) {
  CVZ_TRY_ASSIGN(Statement st,
                 conn.query("SELECT v.ref, v.title FROM variations v WHERE v.project_id = ?1 AND v.deleted_at IS NULL "
                            "AND v.status = 'approved' AND EXISTS (SELECT 1 FROM variation_items vi WHERE "
                            "vi.variation_id = v.id AND vi.created_item_id IS NULL) ORDER BY v.ref, v.id",
                            in.project_id));
  std::vector<std::pair<std::string, std::string>> rows;
  while (true) {
    CVZ_TRY_ASSIGN(const bool row, st.step());
    if (!row) break;
    rows.emplace_back(st.text(0), st.text(1));
  }
  for (const auto& [ref, title] : rows) {
    add_finding(out, AuditArea::Revenue, AuditSeverity::High, std::nullopt, Decimal(), false,
                "Approved variation " + ref + " (" + title + ") is not in the BOQ, so it cannot be claimed.",
                "Reopen and approve the variation to integrate it.");
  }
  return {};
}

void check_dayworks_not_applied(const RegisterView& dayworks, AuditFindings& out) {
  for (const auto& row : dayworks.rows) {
    if (row.values.empty()) continue;
    if (!signed_by_engineer(row) || !without_ipc(row) || row.status == "Rejected") continue;
    add_finding(out, AuditArea::Revenue, AuditSeverity::High, std::nullopt,
                parse_amount_or_zero(register_value(row, "total")), false,
                "Daywork sheet " + row.reference + " is signed but not included in an IPC.",
                "Include it in the next application and record the IPC number.");
  }
}

}  // namespace

Status check_revenue(Connection& conn, const Session& s, const AuditInputs& in, RegisterView& dayworks,
                     AuditFindings& out) {
  if (in.latest_detail) {
    check_measured_not_applied(in, out);
    check_certified_below_applied(in, out);
  }
  CVZ_TRY_STATUS(check_variations_not_in_boq(conn, in, out));
  CVZ_TRY_ASSIGN(dayworks, load_register_view(conn, s, in.project_id, "dayworks"));
  check_dayworks_not_applied(dayworks, out);
  return {};
}

void check_dayworks(const RegisterView& dayworks, AuditFindings& out) {
  // A sheet repeats an earlier one with the same date, work and total; the
  // work is compared trimmed and in lower case, the rest exactly as stored.
  std::set<std::tuple<std::string, std::string, std::string>> seen;
  for (const auto& row : dayworks.rows) {
    const Decimal total = parse_amount_or_zero(register_value(row, "total"));
    const bool is_signed = signed_by_engineer(row);
    if (!is_signed && (row.status == "Certified" || row.status == "Submitted")) {
      add_finding(
          out, AuditArea::Dayworks, AuditSeverity::High, std::nullopt, total, false,
          "Daywork sheet " + row.reference + " is " + to_lower_full(row.status) + " without the engineer's signature.",
          "Obtain the signature; unsigned dayworks are rarely paid.");
    }
    const std::string work = to_lower_full(trim_ws(register_value(row, "work")));
    if (!work.empty()) {
      auto key =
          std::make_tuple(std::string(register_value(row, "date")), work, std::string(register_value(row, "total")));
      if (!seen.insert(std::move(key)).second) {
        add_finding(out, AuditArea::Dayworks, AuditSeverity::Medium, std::nullopt, total, false,
                    "Daywork sheet " + row.reference + " repeats another sheet (same date, work and total).",
                    "Remove the duplicate before it is claimed twice.");
      }
    }
    if (row.status == "Certified" && without_ipc(row)) {
      add_finding(out, AuditArea::Dayworks, AuditSeverity::Low, std::nullopt, Decimal(), true,
                  "Certified daywork sheet " + row.reference + " has no IPC recorded.",
                  "Record the IPC it was paid in.");
    }
  }
}

}  // namespace corvane
