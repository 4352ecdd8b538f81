// Bills and their numbering rules.
#include "repo/boq/bills.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "domain/valuation/records.h"
#include "repo/boq/issued_items.h"
#include "repo/boq/view.h"
#include "repo/common/checks.h"
#include "repo/common/rows.h"
#include "repo/common/soft_delete.h"
#include "repo/project_write.h"
#include "util/clock.h"
#include "util/json_text.h"
#include "util/text.h"
#include "util/ulid.h"

namespace corvane {
namespace {

// The write gate shared by insert_bill, update_bill and move_bill. Each calls it before opening
// its project write, and insert_bill and update_bill also call it before looking at the input, so
// a refused user gets the access error rather than a validation message.
Status require_bills_write(Connection& conn, const Session& session, int32_t project_id) {
  return require_module_access(conn, session, WindowKey::Bills, Access::Write, true, project_id);
}

// SQLite builds the object itself, under the same four names that update_bill uses for its image
// after, so the two sides of an audit event can be compared member by member. Deleted bills are
// not filtered out here; callers look the bill up first.
Result<nlohmann::json> bill_audit_snapshot(Connection& conn, int32_t bill_id) {
  auto st = conn.query("SELECT json_object('no', no, 'name', name, 'kind', kind, 'pay', pay) FROM bills WHERE id = ?1",
                       bill_id);
  if (!st.ok()) return std::move(st).error();
  CVZ_TRY_STATUS(st->expect_row());
  auto parsed = parse_json(st->text(0), false);
  // Text that does not parse gives a JSON null instead of an error, so an unreadable old row does
  // not block the update being audited.
  if (parsed.is_discarded()) return nlohmann::json(nullptr);
  return parsed;
}

// An absent value becomes JSON null, which is also what json_object gives for a NULL column, so an
// unset pay looks the same before and after.
nlohmann::json optional_text(const std::optional<std::string>& v) {
  return v ? nlohmann::json(*v) : nlohmann::json(nullptr);
}

}  // namespace

Status check_rule_texts(std::string_view prefix, std::string_view separator) {
  CVZ_TRY_STATUS(check_one_line(prefix, "Prefix"));
  // The separator is stored untrimmed, so all of it is looked at.
  return check_whole_line(separator, "Separator");
}

// Looks at the input alone and never at the database. write_new_bill does not call it, so a caller
// of that function must have run it first. The first failing check decides the message.
Status validate_bill_input(const BillInput& input) {
  // Tested trimmed because the columns are stored trimmed: a name of two spaces would otherwise be
  // saved as an empty one.
  if (trim_ws(input.no).empty() || trim_ws(input.name).empty()) {
    return CommandError::invalid("Bill number and name are required.");
  }
  if (!input.kind.value()) return CommandError::invalid("Unknown bill kind.");
  // Leaving pay out is allowed; only a text that is given must name a known basis.
  if (input.pay && !enum_from_text<ValuationBasis>(*input.pay))
    return CommandError::invalid("Unknown valuation basis.");
  if (input.rule) {
    // A start of 0 is accepted but a step of 0 is not, as it would never advance. A prefix of 19
    // letters followed by two spaces counts as 21 and is refused, although only 19 would be
    // stored.
    const IdRuleDto& r = *input.rule;
    // Lengths are counted as received; the prefix is trimmed only when stored.
    if (r.digits < 1 || r.digits > 6 || r.step < 1 || r.start < 0 || count_scalars(r.separator) > 3 ||
        count_scalars(r.prefix) > 20) {
      return CommandError::invalid("Numbering rule: 1–6 digits, step ≥ 1, start ≥ 0.");
    }
    CVZ_TRY_STATUS(check_rule_texts(r.prefix, r.separator));
  }
  return {};
}

Status save_id_rule(Connection& conn, int32_t bill_id, const std::optional<IdRuleDto>& rule) {
  if (!rule) return conn.execute("DELETE FROM boq_id_rules WHERE bill_id = ?1", bill_id);
  // The conflict clause keeps one rule per bill: a second save overwrites the row in place. The
  // separator is bound as received, so the spaces in " - " survive.
  return conn.execute(
      "INSERT INTO boq_id_rules (bill_id, prefix, separator, digits, start, step) VALUES (?1, ?2, ?3, ?4, ?5, ?6) "
      "ON CONFLICT (bill_id) DO UPDATE SET prefix = excluded.prefix, separator = excluded.separator, "
      "digits = excluded.digits, start = excluded.start, step = excluded.step",
      bill_id, trim_ws_copy(rule->prefix), rule->separator, rule->digits, rule->start, rule->step);
}

Result<int32_t> project_of_bill(Connection& conn, int32_t bill_id) {
  auto st = conn.query("SELECT project_id FROM bills WHERE id = ?1 AND deleted_at IS NULL", bill_id);
  if (!st.ok()) return std::move(st).error();
  CVZ_TRY_ASSIGN(bool row, st->step());
  if (!row) return CommandError::not_found("Bill not found.");
  return st->int32(0);
}

Status require_bill_in_project(Connection& conn, int32_t bill_id, int32_t project_id) {
  CVZ_TRY_ASSIGN(int32_t owner, project_of_bill(conn, bill_id));
  // A bill of another project gets the same answer as a missing one, so the reply does not reveal
  // that it exists.
  if (owner != project_id) return CommandError::not_found("Bill not found.");
  return {};
}

// Gives the place after the last live bill. With sorts 0, 1 and 4 the answer is 5; with no live
// bill MAX is NULL, COALESCE makes it -1 and the answer is 0.
Result<int32_t> next_bill_sort(Connection& conn, int32_t project_id) {
  auto st = conn.query("SELECT COALESCE(MAX(sort), -1) + 1 FROM bills WHERE project_id = ?1 AND deleted_at IS NULL",
                       project_id);
  if (!st.ok()) return std::move(st).error();
  CVZ_TRY_STATUS(st->expect_row());
  return st->int32(0);
}

Result<int32_t> write_new_bill(Connection& conn, const Session& session, int32_t project_id, const BillInput& input,
                               std::optional<int32_t> place) {
  int32_t sort = 0;
  // A given place is taken as it is, not compared with the sorts already stored. Where two bills
  // share one, move_bill orders them by id.
  if (place) {
    sort = *place;
  } else {
    CVZ_TRY_ASSIGN(sort, next_bill_sort(conn, project_id));
  }
  const std::string now = now_timestamp();
  CVZ_TRY_STATUS(conn.execute(
      "INSERT INTO bills (uuid, project_id, no, name, kind, pay, method_of_measurement, notes, sort, created_at, "
      "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?10)",
      new_ulid(), project_id, trim_ws_copy(input.no), trim_ws_copy(input.name), input.kind, input.pay,
      input.method_of_measurement, input.notes, sort, now));
  // Must be read straight after the bill's own INSERT: saving the rule inserts a row too, and
  // would replace the id.
  const auto bill_id = static_cast<int32_t>(conn.last_insert_rowid());
  CVZ_TRY_STATUS(save_id_rule(conn, bill_id, input.rule));
  CVZ_TRY_STATUS(audit_event(conn, session.user_id, project_id, "bill", bill_id, "create", std::nullopt,
                             nlohmann::json{{"no", input.no}, {"name", input.name}}));
  return bill_id;
}

Result<BoqView> insert_bill(Connection& conn, const Session& session, int32_t project_id, int32_t expected_version,
                            const BillInput& input) {
  CVZ_TRY_STATUS(require_bills_write(conn, session, project_id));
  CVZ_TRY_STATUS(validate_bill_input(input));
  CVZ_TRY_ASSIGN(const int32_t written,
                 with_project_write(conn, project_id, expected_version, [&](ProjectWrite&) -> Status {
                   // The new id is dropped here, since the answer is the whole view.
                   CVZ_TRY_STATUS(write_new_bill(conn, session, project_id, input));
                   return {};
                 }));
  return build_boq_view(conn, session.user_id, project_id, written);
}

Result<BoqView> update_bill(Connection& conn, const Session& session, int32_t bill_id, int32_t expected_version,
                            const BillInput& input) {
  // Looked up first because both the access check and the project write need the project, and the
  // caller names only the bill.
  CVZ_TRY_ASSIGN(int32_t project_id, project_of_bill(conn, bill_id));
  CVZ_TRY_STATUS(require_bills_write(conn, session, project_id));
  CVZ_TRY_STATUS(validate_bill_input(input));
  CVZ_TRY_ASSIGN(
      const int32_t written, with_project_write(conn, project_id, expected_version, [&](ProjectWrite& w) -> Status {
        // Has to come before the UPDATE, or the audit event would show the new values on both
        // sides.
        CVZ_TRY_ASSIGN(nlohmann::json before, bill_audit_snapshot(conn, bill_id));
        CVZ_TRY_STATUS(conn.execute(
            "UPDATE bills SET no = ?2, name = ?3, kind = ?4, pay = ?5, method_of_measurement = ?6, notes = ?7, "
            "updated_at = ?8 WHERE id = ?1",
            bill_id, trim_ws_copy(input.no), trim_ws_copy(input.name), input.kind, input.pay,
            input.method_of_measurement, input.notes, now_timestamp()));
        // The input replaces the whole bill: leaving out the rule deletes the stored one, just as
        // leaving out pay clears that column.
        CVZ_TRY_STATUS(save_id_rule(conn, bill_id, input.rule));
        nlohmann::json after{
            {"no", input.no}, {"name", input.name}, {"kind", input.kind}, {"pay", optional_text(input.pay)}};
        return w.audit(session, "bill", bill_id, "update", std::move(before), std::move(after));
      }));
  return build_boq_view(conn, session.user_id, project_id, written);
}

Result<BoqView> delete_bill(Connection& conn, const Session& session, int32_t bill_id, int32_t expected_version) {
  CVZ_TRY_ASSIGN(int32_t project_id, record_project_for(conn, session, WindowKey::Bills, Access::Write,
                                                        project_of_bill(conn, bill_id), "Bill not found."));
  {
    // An item an issued certificate values can never leave, so neither can its bill: say why.
    auto st =
        conn.query("SELECT id FROM boq_items WHERE bill_id = ?1 AND deleted_at IS NULL ORDER BY sort, id", bill_id);
    if (!st.ok()) return std::move(st).error();
    std::vector<int32_t> items;
    CVZ_TRY_STATUS(for_each_row(*st, [&] { items.push_back(st->int32(0)); }));
    // Comes before the count below, which would otherwise advise deleting or moving items that
    // cannot leave.
    CVZ_TRY_STATUS(refuse_items_issued(conn, items));
  }
  {
    // Only live items count, so a bill whose items are all deleted passes as empty.
    auto st = conn.query("SELECT COUNT(*) FROM boq_items WHERE bill_id = ?1 AND deleted_at IS NULL", bill_id);
    if (!st.ok()) return std::move(st).error();
    CVZ_TRY_STATUS(st->expect_row());
    if (st->int64(0) > 0) {
      return CommandError::invalid("Only an empty bill can be deleted. Delete or move its items first.");
    }
  }
  CVZ_TRY_ASSIGN(
      const int32_t written, with_project_write(conn, project_id, expected_version, [&](ProjectWrite& w) -> Status {
        // The row stays, marked as deleted, and the other bills keep their sorts: deleting the
        // middle one of 0, 1, 2 leaves 0 and 2 until a move_bill closes the gap.
        CVZ_TRY_STATUS(mark_deleted(conn, DeletedTable::Bills, bill_id, now_timestamp(), {.updated_at = true}));
        return w.audit(session, "bill", bill_id, "delete");
      }));
  return build_boq_view(conn, session.user_id, project_id, written);
}

Result<BoqView> move_bill(Connection& conn, const Session& session, int32_t bill_id, int32_t expected_version,
                          int32_t direction) {
  CVZ_TRY_ASSIGN(int32_t project_id, project_of_bill(conn, bill_id));
  CVZ_TRY_STATUS(require_bills_write(conn, session, project_id));
  CVZ_TRY_ASSIGN(
      const int32_t written, with_project_write(conn, project_id, expected_version, [&](ProjectWrite&) -> Status {
        std::vector<int32_t> order;
        {
          // Ordering by id after sort gives bills with equal sorts a fixed order to move within.
          auto st = conn.query("SELECT id FROM bills WHERE project_id = ?1 AND deleted_at IS NULL ORDER BY sort, id",
                               project_id);
          if (!st.ok()) return std::move(st).error();
          CVZ_TRY_STATUS(for_each_row(*st, [&] { order.push_back(st->int32(0)); }));
        }
        auto at = std::find(order.begin(), order.end(), bill_id);
        if (at != order.end()) {
          const auto i = static_cast<int64_t>(at - order.begin());
          // Only the sign of direction matters: 5 moves the bill one place down, as 1 does, and 0
          // leaves it. The arithmetic is signed so that moving the first bill up gives -1, which
          // the range check then catches.
          const int64_t j = i + (direction > 0 ? 1 : direction < 0 ? -1 : 0);
          // In the order 7, 9, 4, moving 9 up gives 9, 7, 4. Moving 4 down would need index 3, so
          // nothing is swapped and the call still succeeds.
          if (j >= 0 && j < static_cast<int64_t>(order.size())) std::swap(order[i], order[j]);
        }
        // Every live bill is rewritten, so the sorts close up to 0..n-1.
        for (size_t k = 0; k < order.size(); ++k) {
          // Positions are written rather than two sort values exchanged, because exchanging equal
          // sorts would move nothing: 0, 0, 3 becomes 0, 1, 2.
          CVZ_TRY_STATUS(conn.execute("UPDATE bills SET sort = ?2 WHERE id = ?1", order[k], static_cast<int64_t>(k)));
        }
        return {};
      }));
  return build_boq_view(conn, session.user_id, project_id, written);
}

}  // namespace corvane
