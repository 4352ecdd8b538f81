/*
 * Reads, opens, edits and moves on certificates whose line quantities are stored as running
 * totals. A new certificate starts from a copy of its predecessor's totals, and the view hands
 * both sets to the line builder. The functions that change data first find the owning project,
 * check write access, then work inside with_project_write with the version the caller last saw.
 * Reading joins the subcontract's detail and the valuation by list position, which is why it runs
 * inside one snapshot. Deleted certificates are filtered out at the first lookup, so later queries
 * by certificate id do not test for them again.
 */
#include "repo/subcontract/certificates.h"

#include <nlohmann/json.hpp>

#include "app/module_keys.h"
#include "domain/subcontract/certificate_lines.h"
#include "domain/subcontract/lifecycle.h"
#include "export/sc_cert_workbook.h"
#include "repo/boq/reads.h"
#include "repo/common/checks.h"
#include "repo/common/soft_delete.h"
#include "repo/project_write.h"
#include "repo/subcontract/lookup.h"
#include "repo/subcontract/rows.h"
#include "repo/subcontract/valuation.h"
#include "util/clock.h"
#include "util/error.h"
#include "util/numbers.h"
#include "util/stored_enum.h"
#include "util/text.h"
#include "util/ulid.h"

namespace corvane {
namespace {

// Works on the stored text. read_cert_detail makes the same test on the enum for its editable
// flag, so a change to which statuses count as open has to be made in both places.
bool open_status(std::string_view status) { return status == "draft" || status == "submitted"; }

// Absent, null or only white space: not given.
Result<std::optional<Decimal>> parse_given(const std::optional<std::string>& text, std::string_view label) {
  if (!text || trim_ws(*text).empty()) return std::optional<Decimal>();
  // Text that is present but unreadable is an error that carries the label. A typed "0" counts as
  // given, so in apply_sc_cert_quantities a total of zero still wins over a "this certificate"
  // entry.
  CVZ_TRY_ASSIGN(const Decimal d, parse_number_input(trim_ws(*text), label));
  return std::optional<Decimal>(d);
}

// Has to run inside the caller's snapshot. It finds the certificate's position in the valuation
// inputs and uses that one index for the inputs, the computed values and the subcontract's own
// certificate list.
Result<ScCertDetail> read_cert_detail(Connection& conn, const Session& s, int32_t cert_id) {
  CVZ_TRY_ASSIGN(const int32_t subcontract_id, lookup_sc_cert_subcontract(conn, cert_id));
  CVZ_TRY_ASSIGN(const int32_t project_id, lookup_subcontract_project(conn, subcontract_id));
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Subcontractors, Access::Read, true, project_id));
  CVZ_TRY_ASSIGN(const SubcontractDetail sd, load_subcontract_detail(conn, s, subcontract_id));
  CVZ_TRY_ASSIGN(const ScValuationInputs in, load_sc_valuation_inputs(conn, subcontract_id));
  CVZ_TRY_ASSIGN(const std::vector<ScCertValuation> values, value_sc_certificates(conn, in));
  size_t i = 0;
  while (i < in.certificates.size() && in.certificates[i].id != cert_id) ++i;
  // Besides an unknown id, this catches the two lists being out of step: the same position must
  // hold the same certificate in both, or the summary would belong to one certificate and the
  // figures to another.
  if (i == in.certificates.size() || i >= sd.certificates.size() || sd.certificates[i].id != cert_id)
    return CommandError::not_found(kCertificateNotFound);

  CVZ_TRY_ASSIGN(const ScCertQuantities current, load_sc_cert_quantities(conn, cert_id));
  // Stays empty for the first certificate, which has no predecessor to compare with.
  ScCertQuantities previous;
  if (i > 0) {
    // The neighbour in the list is taken as the predecessor, so this depends on the inputs being
    // in certificate order.
    CVZ_TRY_ASSIGN(previous, load_sc_cert_quantities(conn, in.certificates[i - 1].id));
  }
  // A line whose item was deleted from the BoQ since is named by it marked
  // so, here and in the workbook, and takes no quantities in the window.
  std::vector<int32_t> linked;
  // Lines without a BoQ item are left out, since there is no item that could have been deleted.
  for (const ScLine& l : sd.lines)
    if (l.boq_item_id) linked.push_back(*l.boq_item_id);
  CVZ_TRY_ASSIGN(const auto gone, deleted_item_refs(conn, project_id, linked));
  // The marking is done on a copy, and before build_sc_cert_lines runs, so that the built lines
  // can carry the marked reference, such as "3.2 (deleted)".
  std::vector<ScLine> lines = sd.lines;
  for (ScLine& l : lines)
    if (l.boq_item_id && gone.contains(*l.boq_item_id) && l.item_ref) *l.item_ref += " (deleted)";
  ScCertDetail d;
  d.lines = build_sc_cert_lines(lines, current, previous);
  // Relies on build_sc_cert_lines giving one output line for each input line, in the same order.
  for (size_t k = 0; k < lines.size(); ++k)
    d.lines[k].deleted = lines[k].boq_item_id && gone.contains(*lines[k].boq_item_id);
  {
    // These are the amounts as entered on this certificate, read straight from its row; the
    // figures further down come from the valuation.
    CVZ_TRY_ASSIGN(Statement st,
                   conn.query("SELECT mos_c, ded_c, ded_note FROM sc_certificates WHERE id = ?1", cert_id));
    CVZ_TRY_STATUS(st.expect_row());
    d.mos = format_cents(st.int64(0));
    d.ded = format_cents(st.int64(1));
    d.ded_note = st.text(2);
  }
  d.summary = sd.certificates[i];
  d.subcontract_id = subcontract_id;
  d.editable = d.summary.status == ScCertStatus::Draft || d.summary.status == ScCertStatus::Submitted;
  const ScCertValuation& v = values[i];
  d.a = format_money(v.work_done);
  d.b = format_money(v.mos);
  d.c = format_money(v.gross);
  d.ret = format_money(v.retention);
  d.adv = format_money(v.advance_paid);
  d.rec = format_money(v.recovery);
  d.ded_cum = format_money(v.ded_cum);
  d.prev_net = format_money(v.prev_net);
  // Handed out with the figures because the functions that change a certificate ask for a project
  // version.
  CVZ_TRY_ASSIGN(d.version, read_project_version(conn, project_id));
  return d;
}

}  // namespace

// A deleted certificate gets the same answer as one that never existed.
Result<int32_t> lookup_sc_cert_subcontract(Connection& conn, int32_t cert_id) {
  CVZ_TRY_ASSIGN(
      Statement st,
      conn.query("SELECT subcontract_id FROM sc_certificates WHERE id = ?1 AND deleted_at IS NULL", cert_id));
  CVZ_TRY_ASSIGN(const bool row, st.step());
  if (!row) return CommandError::not_found(kCertificateNotFound);
  return st.int32(0);
}

Result<ScCertDetail> load_sc_cert_detail(Connection& conn, const Session& s, int32_t cert_id) {
  // The subcontract's rows and the valuation are paired by position, so both
  // are read in one snapshot: a certificate opened or deleted in between
  // would pair the wrong row.
  return read_as_of_one_moment(conn, [&] { return read_cert_detail(conn, s, cert_id); });
}

// Checks the latest live certificate first and writes afterwards. Finding none is no error: the
// new certificate is then number 1 and starts without quantities.
Result<int32_t> open_next_sc_cert(Connection& conn, const Session& s, int32_t subcontract_id, int32_t version,
                                  const std::string& cutoff) {
  CVZ_TRY_ASSIGN(const int32_t project_id, lookup_subcontract_project(conn, subcontract_id));
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Subcontractors, Access::Write, true, project_id));
  CVZ_TRY_ASSIGN(const Date date, parse_required_date(trim_ws(cutoff), "Cut-off"));
  // The parsed date is written back to text so that one spelling is compared, stored and audited,
  // whatever form was typed.
  const std::string canonical = date.to_string();
  std::optional<int32_t> latest_id;
  int32_t number = 1;
  {
    CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT id, no, cutoff, status FROM sc_certificates WHERE subcontract_id "
                                            "= ?1 AND deleted_at IS NULL ORDER BY no DESC LIMIT 1",
                                            subcontract_id));
    CVZ_TRY_ASSIGN(const bool row, st.step());
    if (row) {
      if (open_status(st.text_view(3)))
        return CommandError::invalid("Certify the open certificate before starting the next one.");
      // Compared as text, which is right only while the stored form sorts in date order, as
      // year-month-day does: "2024-03-31" comes after "2024-02-29". An equal cut-off is refused
      // too.
      if (!(canonical > st.text(2)))
        return CommandError::invalid("The cut-off must be after the previous certificate's cut-off.");
      latest_id = st.int32(0);
      // Deleted certificates are not counted, so after number 4 is deleted the next one opened
      // after number 3 is number 4 again.
      number = st.int32(1) + 1;
    }
  }
  return with_project_write(conn, project_id, version, [&](ProjectWrite& w) -> Result<int32_t> {
    const std::string now = now_timestamp();
    // No status or money amounts are named here, so those columns start with the table's defaults.
    CVZ_TRY_STATUS(
        conn.execute("INSERT INTO sc_certificates (uuid, subcontract_id, no, cutoff, created_at, "
                     "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?5)",
                     new_ulid(), subcontract_id, number, canonical, now));
    const auto id = static_cast<int32_t>(conn.last_insert_rowid());
    // Because the quantities are running totals, the copy means "nothing new yet": a line that
    // stood at 40 on the previous certificate starts at 40 here, and its own share is 0 until it
    // is edited. Without the copy, an untouched line would have no total on the new certificate.
    if (latest_id) {
      CVZ_TRY_STATUS(
          conn.execute("INSERT INTO sc_certificate_quantities (cert_id, line_id, qty_cum_s) "
                       "SELECT ?1, line_id, qty_cum_s FROM sc_certificate_quantities WHERE cert_id = ?2",
                       id, *latest_id));
    }
    CVZ_TRY_STATUS(w.audit(s, "sc_certificate", id, "create", std::nullopt,
                           nlohmann::json{{"cutoff", canonical}, {"no", number}}));
    return id;
  });
}

// Gives the subcontract first and the project second. Both are int32_t, so the compiler would not
// notice a swap. It checks the certificate's state but not the user's access, which the callers do
// next with the project id.
Result<std::pair<int32_t, int32_t>> check_sc_cert_editable(Connection& conn, int32_t cert_id) {
  CVZ_TRY_ASSIGN(const int32_t subcontract_id, lookup_sc_cert_subcontract(conn, cert_id));
  {
    CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT status FROM sc_certificates WHERE id = ?1", cert_id));
    CVZ_TRY_STATUS(st.expect_row());
    if (!open_status(st.text_view(0))) return CommandError::invalid("A certified certificate is locked.");
  }
  CVZ_TRY_ASSIGN(const int32_t project_id, lookup_subcontract_project(conn, subcontract_id));
  return std::make_pair(subcontract_id, project_id);
}

Status apply_sc_cert_quantities(Connection& conn, const Session& s, int32_t cert_id, int32_t version,
                                const std::vector<ScQtyEdit>& edits) {
  CVZ_TRY_ASSIGN(const auto owner, check_sc_cert_editable(conn, cert_id));
  const auto [subcontract_id, project_id] = owner;
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Subcontractors, Access::Write, true, project_id));
  ScCertQuantities previous;
  {
    // The predecessor is the live certificate of the same subcontract with the next lower number.
    // It is looked up by order, not as number minus one, so a gap in the numbers does no harm.
    CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT p.id FROM sc_certificates p JOIN sc_certificates c ON c.id = ?1 "
                                            "WHERE p.subcontract_id = c.subcontract_id AND p.no < c.no AND "
                                            "p.deleted_at IS NULL ORDER BY p.no DESC LIMIT 1",
                                            cert_id));
    CVZ_TRY_ASSIGN(const bool row, st.step());
    if (row) {
      CVZ_TRY_ASSIGN(previous, load_sc_cert_quantities(conn, st.int32(0)));
    }
  }
  CVZ_TRY_STATUS(with_project_write(conn, project_id, version, [&](ProjectWrite& w) -> Status {
    // An empty list is a success that writes nothing: the flag tells the project write so, and
    // updated_at keeps its value.
    if (edits.empty()) {
      w.unchanged = true;
      return {};
    }
    for (const ScQtyEdit& e : edits) {
      std::optional<int32_t> item;
      {
        // Matching the subcontract as well as the id keeps an edit from reaching a line of another
        // subcontract, even when that line exists.
        CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT boq_item_id FROM subcontract_lines WHERE id = ?1 AND "
                                                "subcontract_id = ?2 AND deleted_at IS NULL",
                                                e.line_id, subcontract_id));
        CVZ_TRY_ASSIGN(const bool found, st.step());
        if (!found) return CommandError::not_found("Line not found.");
        item = st.opt_int32(0);
      }
      // A line whose item was deleted from the BoQ keeps its quantities as they are.
      if (item) {
        CVZ_TRY_STATUS(refuse_deleted_item(conn, project_id, *item));
      }
      // Both are read, so a bad "this certificate" fails even beside a total.
      CVZ_TRY_ASSIGN(const std::optional<Decimal> cum, parse_given(e.qty_cum, "Quantity"));
      CVZ_TRY_ASSIGN(const std::optional<Decimal> this_qty, parse_given(e.this_qty, "This certificate"));
      // If neither field is given, this default is still written, so a blank entry replaces the
      // stored total instead of leaving it alone.
      Decimal value;
      if (cum) {
        value = *cum;
      } else if (this_qty) {
        // A certificate's own quantity is added to the predecessor's total, not to what this
        // certificate holds now: with 120 before and 30 entered, 150 is stored, and sending 30
        // again stores 150 again. A line the predecessor lacks starts from the default Decimal. A
        // sum that does not fit is refused.
        const auto it = previous.find(e.line_id);
        const auto sum = (it == previous.end() ? Decimal() : it->second).checked_add(*this_qty);
        if (!sum) return CommandError::invalid("This certificate is too large.");
        value = *sum;
      }
      // The label follows the field the value came from, so the error names the one the user
      // filled in.
      CVZ_TRY_ASSIGN(const int64_t scaled, scale_quantity_or_error(value, cum ? "Quantity" : "This certificate"));
      CVZ_TRY_STATUS(
          conn.execute("INSERT INTO sc_certificate_quantities (cert_id, line_id, qty_cum_s) VALUES (?1, ?2, "
                       "?3) ON CONFLICT (cert_id, line_id) DO UPDATE SET qty_cum_s = excluded.qty_cum_s",
                       cert_id, e.line_id, scaled));
    }
    return conn.execute("UPDATE sc_certificates SET updated_at = ?2 WHERE id = ?1", cert_id, now_timestamp());
  }));
  return {};
}

Status apply_sc_cert_values(Connection& conn, const Session& s, int32_t cert_id, int32_t version,
                            const std::string& mos, const std::string& ded, const std::string& ded_note,
                            const std::string& reference) {
  CVZ_TRY_ASSIGN(const auto owner, check_sc_cert_editable(conn, cert_id));
  const int32_t project_id = owner.second;
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Subcontractors, Access::Write, true, project_id));
  // Both amounts are parsed and scaled before the project write begins, so a bad number ends the
  // call before any change is tried.
  CVZ_TRY_ASSIGN(const Decimal mos_value, parse_number_input(mos, "Materials on site"));
  CVZ_TRY_ASSIGN(const int64_t mos_c, scale_money_or_error(mos_value, "Materials on site"));
  CVZ_TRY_ASSIGN(const Decimal ded_value, parse_number_input(ded, "Deductions"));
  CVZ_TRY_ASSIGN(const int64_t ded_c, scale_money_or_error(ded_value, "Deductions"));
  // The limit applies to the trimmed text, which is also what gets stored, so surrounding spaces
  // do not count against it.
  CVZ_TRY_STATUS(check_max_length(trim_ws(reference), kMaxLineText, "Reference"));
  CVZ_TRY_STATUS(with_project_write(conn, project_id, version, [&](ProjectWrite&) -> Status {
    // All four entered values are replaced together. A caller changing just one must send the
    // other three as they stand.
    return conn.execute(
        "UPDATE sc_certificates SET mos_c = ?2, ded_c = ?3, ded_note = ?4, ref = ?5, updated_at = ?6 WHERE id = ?1",
        cert_id, mos_c, ded_c, ded_note, std::string(trim_ws(reference)), now_timestamp());
  }));
  return {};
}

Status apply_sc_cert_transition(Connection& conn, const Session& s, int32_t cert_id, int32_t version,
                                const CodeText<ScCertAction>& action, const std::optional<std::string>& on) {
  // Uses the plain lookup rather than check_sc_cert_editable, because reopening has to reach a
  // certificate that is already certified.
  CVZ_TRY_ASSIGN(const int32_t subcontract_id, lookup_sc_cert_subcontract(conn, cert_id));
  CVZ_TRY_ASSIGN(const int32_t project_id, lookup_subcontract_project(conn, subcontract_id));
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Subcontractors, Access::Write, true, project_id));
  ScCertStatus status = ScCertStatus::Draft;
  int32_t no = 0;
  {
    CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT status, no FROM sc_certificates WHERE id = ?1", cert_id));
    CVZ_TRY_STATUS(st.expect_row());
    CVZ_TRY_ASSIGN(status, checked_enum<ScCertStatus>(st, 0));
    no = st.int32(1);
  }
  int32_t latest_no = 0;
  {
    CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT MAX(no) FROM sc_certificates WHERE subcontract_id = ?1 AND "
                                            "deleted_at IS NULL",
                                            subcontract_id));
    CVZ_TRY_STATUS(st.expect_row());
    // MAX over no rows still returns one row, holding NULL, so the null test is needed as well as
    // expect_row.
    latest_no = st.is_null(0) ? 0 : st.int32(0);
  }
  // Today's date is used unless `on` holds more than white space. It is worked out for every
  // action, although only submit and certify store it on the certificate.
  std::string date = local_today().to_string();
  if (on && !trim_ws(*on).empty()) {
    CVZ_TRY_ASSIGN(const Date d, parse_required_date(trim_ws(*on), "Date"));
    date = d.to_string();
  }
  CVZ_TRY_STATUS(with_project_write(conn, project_id, version, [&](ProjectWrite& w) -> Status {
    const std::string now = now_timestamp();
    const std::optional<ScCertAction> known = action.value();
    // An action that is not recognised and one that the life cycle does not allow from the current
    // status both leave this null, and so share the message below, which quotes the action as it
    // was sent.
    const ScCertTransition* move = known ? find_transition(kScCertLifecycle, status, *known) : nullptr;
    if (!move)
      return CommandError::invalid("Cannot " + quoted_input(action) + " a certificate that is " +
                                   std::string(enum_text(status)) + ".");
    if (move->action == ScCertAction::Submit) {
      CVZ_TRY_STATUS(conn.execute(
          "UPDATE sc_certificates SET status = 'submitted', submitted_date = ?2, updated_at = ?3 WHERE id = ?1",
          cert_id, date, now));
    } else if (move->action == ScCertAction::Certify) {
      CVZ_TRY_STATUS(conn.execute(
          "UPDATE sc_certificates SET status = 'certified', certified_date = ?2, updated_at = ?3 WHERE id = ?1",
          cert_id, date, now));
    } else if (move->action == ScCertAction::Reopen) {
      // A later certificate took its starting totals from this one, and reopening this one would
      // leave an open certificate that is not the latest.
      if (no != latest_no) return CommandError::invalid("Only the latest certificate can be reopened.");
      CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT EXISTS(SELECT 1 FROM sc_payments WHERE cert_id = ?1 AND "
                                              "deleted_at IS NULL)",
                                              cert_id));
      CVZ_TRY_STATUS(st.expect_row());
      if (st.boolean(0))
        return CommandError::invalid("This certificate has payments. Delete them before reopening it.");
      // Goes back to submitted, not to draft. The certification date is cleared and the submission
      // date is left as it was.
      CVZ_TRY_STATUS(conn.execute(
          "UPDATE sc_certificates SET status = 'submitted', certified_date = NULL, updated_at = ?2 WHERE id = ?1",
          cert_id, now));
    } else {  // ScCertAction::Delete
      // Taking certificates away only from the end leaves no gap in the live numbers and no later
      // certificate whose predecessor has vanished.
      if (no != latest_no) return CommandError::invalid("Only the latest certificate can be deleted.");
      CVZ_TRY_STATUS(mark_deleted(conn, DeletedTable::ScCertificates, cert_id, now));
    }
    // `status` was read before the update, so the old side of the audit entry shows where the
    // certificate came from. The new side holds the date, which for reopen and delete is recorded
    // nowhere else here.
    return w.audit(s, "sc_certificate", cert_id, action, nlohmann::json{{"status", std::string(enum_text(status))}},
                   nlohmann::json{{"date", date}});
  }));
  return {};
}

Status export_sc_cert_workbook(Connection& conn, const Session& s, int32_t cert_id, const std::string& path) {
  // The read access check happens inside this load, so it has to come before anything is written
  // to `path`. It also supplies the subcontract id needed by the next load.
  CVZ_TRY_ASSIGN(const ScCertDetail detail, load_sc_cert_detail(conn, s, cert_id));
  CVZ_TRY_ASSIGN(const SubcontractDetail sc, load_subcontract_detail(conn, s, detail.subcontract_id));
  // Gives a title of the form "reference — subcontractor (package)".
  const std::string title = sc.row.reference + " \u2014 " + sc.row.subcontractor + " (" + sc.row.package + ")";
  // A failed write returns here, so the export is recorded only for a workbook that was written.
  CVZ_TRY_STATUS(write_sc_cert_workbook(detail, sc.terms, sc.row.value, title, path));
  // The workbook is written; failing to record it does not undo that.
  (void)conn.execute("INSERT INTO exports (user_id, type, file, created_at) VALUES (?1, 'sc_certificate', ?2, ?3)",
                     s.user_id, path, now_timestamp());
  return {};
}

}  // namespace corvane
