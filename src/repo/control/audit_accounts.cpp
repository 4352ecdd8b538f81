// The audit's final-account and subcontract checks: where the final account
// stands against what is certified, what the provisional sums take off it,
// the claims and contra-charges still open, and each subcontract's latest
// certificate to the cut-off against its own quantities, its share of the
// main-contract measurement and the main-contract rates.
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "repo/change/reads.h"
#include "repo/control/audit_checks.h"
#include "repo/registers/reads.h"
#include "repo/subcontract/reads.h"
#include "util/numbers.h"

namespace corvane {

namespace {

std::string_view row_value(const RegisterRowView& row, const std::string& key) {
  auto it = row.values.find(key);
  return it == row.values.end() ? std::string_view() : std::string_view(it->second);
}

// The statement's total: the first table whose total row has a figure.
Decimal statement_total(const ReportDoc& doc) {
  for (const auto& block : doc.blocks) {
    const auto* table = std::get_if<ReportTable>(&block);
    if (table && table->total && table->total->size() >= 2) return parse_amount_or_zero((*table->total)[1]);
  }
  return {};
}

// Gross certified to date of the last certified or paid application to C.
Decimal certified_to_date(const AuditInputs& in) {
  for (auto it = in.applications.rbegin(); it != in.applications.rend(); ++it) {
    const PeriodSummary& p = **it;
    if (p.status == ApplicationStatus::Certified || p.status == ApplicationStatus::Paid)
      return p.gross_certified ? parse_amount_or_zero(*p.gross_certified) : Decimal();
  }
  return {};
}

void check_claims(const RegisterView& claims, AuditFindings& out) {
  for (const auto& row : claims.rows) {
    if (row.status == "Agreed" || row.status == "Rejected" || row.status == "Closed") continue;
    const Decimal claimed = parse_amount_or_zero(row_value(row, "claimed"));
    if (claimed.signum() <= 0) continue;
    add_finding(out, AuditArea::FinalAccount, AuditSeverity::Medium, std::nullopt, claimed, false,
                "Claim " + row.reference + " (" + std::string(row_value(row, "event")) + ") of " +
                    audit_money_text(claimed) + " is not agreed yet.",
                "Pursue agreement; it is not in the final account until agreed.");
  }
}

void check_contra(const RegisterView& contra, AuditFindings& out) {
  for (const auto& row : contra.rows) {
    if (row.status != "Disputed") continue;
    add_finding(out, AuditArea::FinalAccount, AuditSeverity::Medium, std::nullopt,
                parse_amount_or_zero(row_value(row, "amount")), false,
                "Contra-charge " + row.reference + " is disputed.",
                "Resolve the dispute before the final account is agreed.");
  }
}

// The last certificate (by number) whose cut-off is on or before C; drafts
// count, since what is being certified matters as much as what was.
const ScCertRow* certificate_to_cutoff(const SubcontractDetail& detail, const std::string& cutoff) {
  const ScCertRow* found = nullptr;
  for (const auto& c : detail.certificates)
    if (c.cutoff <= cutoff) found = &c;
  return found;
}

struct CertificateOf {
  const std::string& sc_ref;
  std::string prefix;  // "{sc ref} certificate {no}"
};

// S1 to S3 for one certificate line and the subcontract line it values.
void check_certificate_line(const AuditInputs& in, const CertificateOf& cert, const ScLine& line,
                            const ScCertLine& cert_line, AuditFindings& out) {
  const std::string& prefix = cert.prefix;
  const Decimal cumulative = parse_amount_or_zero(cert_line.qty_cum);
  const Decimal rate = parse_amount_or_zero(cert_line.rate);
  if (cert_line.over) {
    add_finding(
        out, AuditArea::Subcontract, AuditSeverity::High, line.boq_item_id,
        ((cumulative - parse_amount_or_zero(cert_line.line_qty)) * rate).round_half_away(2), false,
        prefix + ": " + cert_line.qty_cum + " certified against a subcontract quantity of " + cert_line.line_qty + ".",
        "Check the measurement; recover any over-payment in the next certificate.");
  }
  if (!line.boq_item_id) return;
  const int32_t item_id = *line.boq_item_id;

  if (auto measured = in.measured.find(item_id); measured != in.measured.end()) {
    auto item = in.item_by_id.find(item_id);
    const Decimal boq_qty = item == in.item_by_id.end() ? Decimal() : parse_amount_or_zero(item->second->qty);
    Decimal share = measured->second;
    if (!boq_qty.is_zero()) {
      const Decimal part = (measured->second * parse_amount_or_zero(line.qty) / boq_qty).round_half_away(4);
      if (part < share) share = part;
    }
    if (cumulative > share) {
      add_finding(out, AuditArea::Subcontract, AuditSeverity::High, item_id,
                  ((cumulative - share) * rate).round_half_away(2), false,
                  prefix + ": " + cert_line.qty_cum + " certified, more than its share " + format_decimal(share) +
                      " of the main-contract measurement.",
                  "Hold the excess until it is measured on the main contract.");
    }
  }

  if (auto main_rate = in.rate_by_item.find(item_id); main_rate != in.rate_by_item.end()) {
    if (rate > main_rate->second) {
      add_finding(out, AuditArea::Subcontract, AuditSeverity::Medium, item_id,
                  (cumulative * (rate - main_rate->second)).round_half_away(2), false,
                  cert.sc_ref + ": the subcontract rate " + cert_line.rate + " is above the main-contract rate " +
                      format_decimal(main_rate->second) + " for " + cert_line.reference + ".",
                  "Confirm the agreed rate; the margin on this item is negative.");
    }
  }
}

}  // namespace

Result<std::vector<SumRow>> check_final_account(Connection& conn, const Session& s, const AuditInputs& in,
                                                const ComposeFinalAccount& final_account, AuditFindings& out) {
  // The statement is the report's own, whatever the cut-off; what is
  // certified is taken to the cut-off.
  CVZ_TRY_ASSIGN(const ReportDoc report, final_account());
  const Decimal statement = statement_total(report);
  const Decimal certified = certified_to_date(in);
  add_finding(out, AuditArea::FinalAccount, AuditSeverity::Info, std::nullopt, Decimal(), true,
              "Final account statement " + audit_money_text(statement) + " against certified to date " +
                  audit_money_text(certified) + ": " + audit_money_text((statement - certified).round_half_away(2)) +
                  " remains to be certified.",
              "Position only: keep the final account statement up to date.");

  CVZ_TRY_ASSIGN(std::vector<SumRow> sums, load_ps_statement(conn, s, in.project_id, in.cutoff.to_string()));
  Decimal adjustment;
  for (const auto& row : sums) adjustment += parse_amount_or_zero(row.adjustment);
  if (adjustment.signum() < 0) {
    add_finding(
        out, AuditArea::FinalAccount, AuditSeverity::Info, std::nullopt, Decimal(), true,
        "Provisional and prime cost sums reduce the final account by " + audit_money_text(adjustment.abs()) + ".",
        "Position only.");
  }

  CVZ_TRY_ASSIGN(const RegisterView claims, load_register_view(conn, s, in.project_id, "claims"));
  check_claims(claims, out);
  CVZ_TRY_ASSIGN(const RegisterView contra, load_register_view(conn, s, in.project_id, "contra"));
  check_contra(contra, out);
  return sums;
}

Status check_subcontracts(Connection& conn, const Session& s, const AuditInputs& in, AuditFindings& out) {
  const std::string cutoff = in.cutoff.to_string();
  CVZ_TRY_ASSIGN(const std::vector<SubcontractRow> subcontracts, load_subcontract_rows(conn, s, in.project_id));
  for (const auto& sc : subcontracts) {
    CVZ_TRY_ASSIGN(const SubcontractDetail detail, load_subcontract_detail(conn, s, sc.id));
    const ScCertRow* cert = certificate_to_cutoff(detail, cutoff);
    if (!cert) continue;
    CVZ_TRY_ASSIGN(const ScCertDetail valued, load_sc_cert_detail(conn, s, cert->id));
    // A certificate line values the subcontract line of its own id, so a line
    // added, removed or moved since never lends its quantity to another.
    std::unordered_map<int32_t, const ScLine*> lines;
    lines.reserve(detail.lines.size());
    for (const auto& line : detail.lines) lines.emplace(line.id, &line);
    const CertificateOf of{sc.reference, sc.reference + " certificate " + std::to_string(valued.summary.no)};
    for (const auto& cert_line : valued.lines) {
      auto line = lines.find(cert_line.line_id);
      if (line != lines.end()) check_certificate_line(in, of, *line->second, cert_line, out);
    }
  }
  return {};
}

}  // namespace corvane
