// The held rows are read before the load and put back after it, rather than
// guarded column by column while the file's rows are written: a row's place
// arrives through several writes (its bill at once, its parent once every row
// is loaded), and only the end state says whether it moved.
#include "repo/files/cvz_issued.h"

#include <algorithm>
#include <tuple>

#include <nlohmann/json.hpp>

#include "domain/valuation/issued.h"
#include "repo/common/holds_quantity.h"
#include "repo/common/rows.h"
#include "repo/project_write.h"
#include "repo/valuation/reads.h"
#include "util/clock.h"
#include "util/date.h"
#include "util/json_text.h"
#include "util/numbers.h"

namespace corvane {

namespace {

// Items an application sent out holds a quantity of, then every heading
// above one; a heading met twice is read once.
constexpr const char* kHeldItems =
    "WITH RECURSIVE valued(id) AS ("
    "SELECT DISTINCT q.boq_item_id FROM period_quantities q JOIN periods p ON p.id = q.period_id "
    "WHERE p.project_id = ?1 AND p.deleted_at IS NULL AND p.status != 'draft' AND p.hist IS NULL "
    "AND " CVZ_HOLDS_QUANTITY_SQL("q") "), "
    "held(id) AS (SELECT id FROM valued "
    "UNION SELECT i.parent_id FROM boq_items i JOIN held h ON i.id = h.id WHERE i.parent_id IS NOT NULL) "
    "SELECT i.id, i.ref, i.description, i.id IN (SELECT id FROM valued), i.bill_id, i.parent_id, i.is_summary, "
    "i.deleted_at, i.qty_s, i.rate_s, i.basis FROM boq_items i JOIN held h ON h.id = i.id "
    "WHERE i.project_id = ?1 ORDER BY i.bill_id, i.sort, i.id";

// The live sub-items of the items listed.
constexpr const char* kChildren =
    "SELECT c.id FROM json_each(?1) j JOIN boq_items c ON c.parent_id = j.value WHERE c.deleted_at IS NULL "
    "ORDER BY c.id";

// The ids travel as one JSON array in a single parameter, so the same statement serves however
// many parents there are. The result is in ascending id order over all parents together, which the
// binary search in keep_held_rows depends on. No parents gives an empty list without a query.
Result<std::vector<int32_t>> live_children(Connection& conn, const std::vector<int32_t>& parents) {
  std::vector<int32_t> out;
  if (parents.empty()) return out;
  CVZ_TRY_ASSIGN(Statement st, conn.query(kChildren, dump_json(nlohmann::json(parents))));
  CVZ_TRY_STATUS(for_each_row(st, [&] { out.push_back(st.int32(0)); }));
  return out;
}

// Headings are left out even when an application holds a quantity of them, since sub-items belong
// under a heading. Only the items returned here are barred from gaining new ones.
std::vector<int32_t> valued_items(const HeldRows& held) {
  std::vector<int32_t> out;
  for (const HeldRows::Item& i : held.items)
    if (i.valued && i.summary == 0) out.push_back(i.id);
  return out;
}

// keep_held_rows reads these columns by position: 0 to 3 are the row's place and liveness, 4 to 6
// its figures. A column added in between shifts those comparisons.
constexpr const char* kItemNow =
    "SELECT bill_id, parent_id, is_summary, deleted_at, qty_s, rate_s, basis FROM boq_items WHERE id = ?1";

std::string name_of(const std::string& ref, const std::string& description) {
  return ref.empty() ? "\"" + description + "\"" : ref;
}

std::string kept_text(const std::string& what, bool valued) {
  return what + (valued ? " is valued in" : " holds items valued in") +
         " an application sent out and was kept as in this workspace.";
}

// The day of a stored time or date, when it reads as one.
std::optional<std::string> day_of(const std::string& text) {
  // A stored "2024-05-31T09:30:00" is cut to "2024-05-31". Text that is shorter or is no date
  // gives no day, and move_held_applications then takes the step without one.
  if (text.size() < 10) return std::nullopt;
  const auto day = Date::parse_iso(text.substr(0, 10));
  if (!day) return std::nullopt;
  return day->to_string();
}

// "10,044,569.00", as a message shows an amount.
std::string amount_said(const Decimal& d) { return format_amount_text(format_money_rounded(d), true); }

// What does not add up in a certificate's kept figures, or nothing. Each
// line is kept rounded to the cent and each item row too, so a sum may miss
// by half a cent a term: a cent a line, half a cent an item.
std::optional<std::string> figures_not_adding_up(const IssuedCertificate& c, const Decimal& items_applied,
                                                 const Decimal& items_certified, int64_t rows) {
  const Decimal cent = Decimal::from_scaled(1, 2);
  // Half a cent for each row and one half more: 3 rows allow (3 + 1) * 5 thousandths, which is
  // 0.02.
  const Decimal rows_slack = Decimal::from_scaled((rows + 1) * 5, 3);
  const auto off = [](const Decimal& a, const Decimal& b, const Decimal& slack) { return (a - b).abs() > slack; };
  // The applied side is tested before the certified one and the first mismatch ends the search, so
  // a certificate gets one reason even when both sides are off.
  for (const auto& [side, l, items] : {std::tuple{"applied", &c.lines.applied, &items_applied},
                                       std::tuple{"certified", &c.lines.certified, &items_certified}}) {
    const std::string on = std::string(" on the ") + side + " side";
    if (rows > 0 && off(*items, l->work_done + l->variations, rows_slack))
      return "its items come to " + amount_said(*items) + on + " against " + amount_said(l->work_done + l->variations) +
             " of work done and variations (lines A and B)";
    // Each line is tested against the other kept lines, not against sums worked out here, so the
    // line named is the one whose own equation fails.
    const struct {
      const char* line;
      Decimal is, sum;
      const char* of;
    } sums[] = {
        {"D", l->gross_value, l->work_done + l->variations + l->materials_on_site, "A + B + C"},
        {"Hc", l->net_to_date, l->gross_value - l->retention_held - l->advance_recovered - l->other_deductions,
         "D - E - F - K"},
        {"H", l->net_this_certificate, l->net_to_date - l->previous_certificates, "Hc - G"},
        {"J", l->amount_due, l->net_this_certificate + l->vat, "H + I"},
    };
    // Two cents are allowed: a line D of 100.00 passes where A + B + C come to 99.98, and is
    // reported where they come to 99.97.
    for (const auto& s : sums)
      if (off(s.is, s.sum, cent + cent))
        return "its line " + std::string(s.line) + on + " is " + amount_said(s.is) + " where " + s.of + " come to " +
               amount_said(s.sum);
  }
  return std::nullopt;
}

}  // namespace

// The steps build on each other: the sub-items and the bills are both looked up from the items
// found first. Without an application sent out that holds a quantity, all three lists stay empty
// and keep_held_rows changes nothing.
Result<HeldRows> read_held_rows(Connection& conn, int64_t project_id) {
  HeldRows held;
  {
    CVZ_TRY_ASSIGN(Statement st, conn.query(kHeldItems, project_id));
    CVZ_TRY_STATUS(for_each_row(st, [&] {
      held.items.push_back({.id = st.int32(0),
                            .name = name_of(st.text(1), st.text(2)),
                            .valued = st.boolean(3),
                            .bill = st.int64(4),
                            .parent = st.opt_int64(5),
                            .summary = st.int64(6),
                            .deleted = st.opt_text(7),
                            .qty_s = st.int64(8),
                            .rate_s = st.int64(9),
                            .basis = st.opt_text(10)});
    }));
  }
  // Taken as a baseline: after the load, a live sub-item of a valued item that is not in this list
  // came there through the file.
  CVZ_TRY_ASSIGN(held.children, live_children(conn, valued_items(held)));
  std::vector<int64_t> bills;
  for (const HeldRows::Item& i : held.items) bills.push_back(i.bill);
  // Many items share a bill, so the ids are sorted and made unique: 7, 4, 7 becomes 4, 7. Each
  // bill is then read, restored and reported once.
  std::sort(bills.begin(), bills.end());
  bills.erase(std::unique(bills.begin(), bills.end()), bills.end());
  for (const int64_t id : bills) {
    CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT no, deleted_at FROM bills WHERE id = ?1", id));
    CVZ_TRY_STATUS(st.expect_row());
    held.bills.push_back({static_cast<int32_t>(id), st.text(0), st.opt_text(1)});
  }
  return held;
}

// Must run after relink_undeclared, which writes the parent links queued during the load; run
// earlier, the items put back here would be moved again. Rows that already stand as held are not
// written and give no warning.
Status keep_held_rows(Connection& conn, const HeldRows& held, MergeReport& report) {
  for (const HeldRows::Bill& b : held.bills) {
    CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT deleted_at FROM bills WHERE id = ?1", b.id));
    CVZ_TRY_STATUS(st.expect_row());
    // Two absent times count as equal, so a live bill that stayed live is passed over. A bill that
    // was already deleted before the load is put back to that same state, not revived.
    if (st.opt_text(0) == b.deleted) continue;
    st.reset();
    // Only the liveness is restored; the bill's other columns stay as the load left them. The
    // warning names the bill by the number it had before the load.
    CVZ_TRY_STATUS(conn.execute("UPDATE bills SET deleted_at = ?2 WHERE id = ?1", b.id, b.deleted));
    report.warnings.push_back("Bill " + b.no +
                              " holds items valued in an application sent out and was kept as in "
                              "this workspace.");
  }
  for (const HeldRows::Item& i : held.items) {
    CVZ_TRY_ASSIGN(Statement st, conn.query(kItemNow, i.id));
    CVZ_TRY_STATUS(st.expect_row());
    // Any one of the four differing restores all four together, so the row never ends with the
    // file's parent in this workspace's bill.
    const bool moved =
        st.int64(0) != i.bill || st.opt_int64(1) != i.parent || st.int64(2) != i.summary || st.opt_text(3) != i.deleted;
    // Figures are compared only to be reported: nothing below writes quantity, rate or basis back.
    const bool figures = st.int64(4) != i.qty_s || st.int64(5) != i.rate_s || st.opt_text(6) != i.basis;
    st.reset();
    if (moved)
      CVZ_TRY_STATUS(conn.execute(
          "UPDATE boq_items SET bill_id = ?2, parent_id = ?3, is_summary = ?4, deleted_at = ?5 WHERE id = ?1", i.id,
          i.bill, i.parent, i.summary, i.deleted));
    bool parent_of_new = false;
    if (i.valued && i.summary == 0) {
      // Read after the item's own place is restored. Say item 12 stands under heading 5 and the
      // file put item 30 under it: 30 is given parent 5 and becomes a sibling of 12. If 12 has no
      // parent, 30 ends with none either.
      CVZ_TRY_ASSIGN(const std::vector<int32_t> now, live_children(conn, {i.id}));
      for (const int32_t child : now) {
        // Sub-items that stood under a valued item before the load stay where they are; the search
        // needs the ascending order that live_children gives.
        if (std::binary_search(held.children.begin(), held.children.end(), child)) continue;
        CVZ_TRY_STATUS(conn.execute("UPDATE boq_items SET parent_id = ?2 WHERE id = ?1", child, i.parent));
        parent_of_new = true;
      }
    }
    // One warning covers both cases, so an item that was moved and also gained sub-items is
    // reported once.
    if (moved || parent_of_new) report.warnings.push_back(kept_text("Item " + i.name, i.valued));
    // Only a confirmed merge gets here with such a change: it is said.
    if (figures && i.valued)
      report.warnings.push_back("Item " + i.name +
                                " is valued in an application sent out; its quantity, rate or basis were changed as "
                                "the file has them.");
  }
  return {};
}

// The status at the time of the call decides, for deleted applications too. The rows and the
// column are dropped together, so no application keeps figures without their rows or rows without
// their figures.
Status drop_unissued_figures(Connection& conn, int64_t project_id) {
  constexpr const char* kOpen = "SELECT id FROM periods WHERE project_id = ?1 AND status NOT IN ('certified', 'paid')";
  CVZ_TRY_STATUS(conn.execute(std::string("DELETE FROM issued_items WHERE period_id IN (") + kOpen + ")", project_id));
  CVZ_TRY_STATUS(conn.execute(std::string("DELETE FROM issued_bills WHERE period_id IN (") + kOpen + ")", project_id));
  return conn.execute(
      "UPDATE periods SET issued = NULL WHERE project_id = ?1 AND status NOT IN ('certified', 'paid') "
      "AND issued IS NOT NULL",
      project_id);
}

namespace {

// An application of a new project taken back to a draft: what it was issued
// with and its payments go, said in `report` with `why`.
Status demote_to_draft(Connection& conn, int32_t id, int64_t no, int64_t payments, const std::string& why,
                       MergeReport& report) {
  CVZ_TRY_STATUS(conn.execute("DELETE FROM issued_items WHERE period_id = ?1", id));
  CVZ_TRY_STATUS(conn.execute("DELETE FROM issued_bills WHERE period_id = ?1", id));
  // Payments are marked deleted, not removed. The queries that count and add up payments here skip
  // such rows, so the draft no longer shows any.
  CVZ_TRY_STATUS(conn.execute("UPDATE period_payments SET deleted_at = ?2 WHERE period_id = ?1 AND deleted_at IS NULL",
                              id, now_timestamp()));
  // These are the same seven columns as kLifeCycleColumns in cvz_loader.cpp, the ones only the
  // life cycle writes. A column added there has to be cleared here too, or a draft would keep a
  // trace of its former state.
  CVZ_TRY_STATUS(
      conn.execute("UPDATE periods SET status = 'draft', submitted_at = NULL, certified_at = NULL, "
                   "paid_at = NULL, paid_amount_c = 0, mos_appr_c = NULL, issued = NULL WHERE id = ?1",
                   id));
  report.warnings.push_back(
      "Application No. " + std::to_string(no) + " " + why +
      (payments > 0 ? ". It was imported as a draft, without its payments." : ". It was imported as a draft."));
  return {};
}

// What does not hold in a certificate of the file, or nothing: its state
// against its dates and payments, then its kept figures against its kept rows.
struct FileCertificate {
  // The fields are filled by position from the query in demote_contradicting_certificates, so
  // their order must match the order of its columns.
  int32_t id = 0;
  int64_t no = 0;
  std::string status;
  // `past` is set when the application has a `hist` value; it lifts the payment and figure tests,
  // but not the one for a certification date.
  bool dated = false, past = false;
  int64_t payments = 0, paid_c = 0, items = 0, bills = 0;
  // The kept figures as stored JSON text, parsed only when they are tested.
  std::optional<std::string> figures;
};

// An error means the database failed; an empty optional means nothing contradicts the certificate.
// The tests run from state to figures, and the first that fails gives the reason.
Result<std::optional<std::string>> certificate_contradiction(Connection& conn, const FileCertificate& a) {
  if (a.status == "paid" && !a.past && a.payments == 0)
    return std::optional<std::string>("it is marked paid but has no payment");
  if (!a.dated) return std::optional<std::string>("it is marked " + a.status + " but has no date of certification");
  const auto figures = a.figures && !a.past ? parse_issued_json(*a.figures) : std::nullopt;
  if (!figures) return std::optional<std::string>();
  const PeriodLines& l = figures->lines;
  // Work done and variations are added before the test, so 500.00 and -500.00 cancel out and no
  // item rows are demanded for that side.
  const bool shows_work = !(l.applied.work_done + l.applied.variations).is_zero() ||
                          !(l.certified.work_done + l.certified.variations).is_zero();
  if (a.items == 0 && shows_work) return std::optional<std::string>("the rows it was issued with are not in the file");
  if (a.items > 0 && a.bills == 0)
    return std::optional<std::string>("the bills it was issued with are not in the file");
  // Headings are excluded so that their values are not counted on top of the items below them. The
  // row count sets the slack of the comparison, and with no rows the sums read as 0.
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT COUNT(*), COALESCE(SUM(sub_value_c), 0), "
                                          "COALESCE(SUM(appr_value_c), 0) FROM issued_items "
                                          "WHERE period_id = ?1 AND is_summary = 0",
                                          a.id));
  CVZ_TRY_STATUS(st.expect_row());
  if (auto off =
          figures_not_adding_up(*figures, money_from_cents(st.int64(1)), money_from_cents(st.int64(2)), st.int64(0)))
    return std::optional<std::string>(std::move(off));
  // No slack here: payments one cent short of the amount due contradict "paid", while an exact or
  // larger sum passes.
  const Decimal paid = money_from_cents(a.paid_c);
  if (a.status == "paid" && paid < l.certified.amount_due)
    return std::optional<std::string>("it is marked paid but its payments come to " + amount_said(paid) +
                                      " of its amount due " + amount_said(l.certified.amount_due));
  return std::optional<std::string>();
}

}  // namespace

// Works in two passes: the first judges each certificate by its own records, the second goes by
// number order and needs the drafts the first one made.
Status demote_contradicting_certificates(Connection& conn, int64_t project_id, MergeReport& report) {
  std::vector<FileCertificate> issued;
  {
    CVZ_TRY_ASSIGN(Statement st,
                   conn.query("SELECT p.id, p.no, p.status, p.certified_at IS NOT NULL, p.hist IS NOT NULL, "
                              "(SELECT COUNT(*) FROM period_payments pp WHERE pp.period_id = p.id AND pp.deleted_at "
                              "IS NULL), (SELECT COALESCE(SUM(pp.amount_c), 0) FROM period_payments pp WHERE "
                              "pp.period_id = p.id AND pp.deleted_at IS NULL), (SELECT COUNT(*) FROM issued_items i "
                              "WHERE i.period_id = p.id), (SELECT COUNT(*) FROM issued_bills b WHERE b.period_id = "
                              "p.id), p.issued FROM periods p WHERE p.project_id = ?1 AND p.deleted_at IS NULL AND "
                              "p.status IN ('certified', 'paid') ORDER BY p.no",
                              project_id));
    CVZ_TRY_STATUS(for_each_row(st, [&] {
      issued.push_back({st.int32(0), st.int64(1), st.text(2), st.boolean(3), st.boolean(4), st.int64(5), st.int64(6),
                        st.int64(7), st.int64(8), st.opt_text(9)});
    }));
  }
  // The rows were collected beforehand because demoting updates the same table the query reads.
  for (const FileCertificate& a : issued) {
    CVZ_TRY_ASSIGN(const std::optional<std::string> why, certificate_contradiction(conn, a));
    if (why) CVZ_TRY_STATUS(demote_to_draft(conn, a.id, a.no, a.payments, "is no certificate: " + *why, report));
  }
  // An application stands on every one before it: after one that comes in
  // as a draft, none comes in further on, or it would show figures the file
  // never gave it.
  struct AfterDraft {
    int32_t id = 0;
    int64_t no = 0, payments = 0;
    std::string status;
  };
  std::vector<AfterDraft> later;
  std::optional<int64_t> first_draft;
  {
    // Statuses are read again, since the pass above may have turned certificates into drafts.
    CVZ_TRY_ASSIGN(Statement st,
                   conn.query("SELECT p.id, p.no, p.status, (SELECT COUNT(*) FROM period_payments pp WHERE "
                              "pp.period_id = p.id AND pp.deleted_at IS NULL) FROM periods p WHERE p.project_id = ?1 "
                              "AND p.deleted_at IS NULL ORDER BY p.no",
                              project_id));
    CVZ_TRY_STATUS(for_each_row(st, [&] {
      // With No. 1 certified, 2 a draft, 3 submitted and 4 paid, both 3 and 4 are collected and
      // each warning names No. 2. Later drafts need no change and are passed over.
      const std::string status = st.text(2);
      if (status == "draft") {
        if (!first_draft) first_draft = st.int64(1);
      } else if (first_draft) {
        later.push_back({st.int32(0), st.int64(1), st.int64(3), status});
      }
    }));
  }
  for (const AfterDraft& a : later)
    CVZ_TRY_STATUS(demote_to_draft(
        conn, a.id, a.no, a.payments,
        "is " + a.status + " but follows No. " + std::to_string(*first_draft) + ", which is a draft", report));
  return {};
}

Status move_held_applications(CvzImportContext& ctx, const Session& s) {
  struct Move {
    int64_t no = 0;
    // Points into ctx.held_moves, which must not grow or be reordered until the loop below is
    // done.
    const CvzImportContext::HeldMove* held = nullptr;
  };
  std::vector<Move> moves;
  for (const CvzImportContext::HeldMove& m : ctx.held_moves) {
    CVZ_TRY_ASSIGN(Statement st, ctx.conn.query("SELECT no FROM periods WHERE id = ?1", m.period));
    CVZ_TRY_STATUS(st.expect_row());
    moves.push_back({st.int64(0), &m});
  }
  // Held moves come in the order the file's rows were loaded. Sorting by number submits and
  // certifies an earlier application before a later one that stands on it.
  std::sort(moves.begin(), moves.end(), [](const Move& a, const Move& b) { return a.no < b.no; });
  for (const Move& m : moves) {
    const CvzImportContext::HeldMove& held = *m.held;
    const auto period = static_cast<int32_t>(held.period);
    // An application the file shows as paid gets the same two steps as a certified one, so it ends
    // at certified here and is reported below.
    std::vector<std::pair<PeriodAction, std::optional<std::string>>> steps = {
        {PeriodAction::Submit, day_of(held.submitted_at)}};
    if (held.status == "certified" || held.status == "paid")
      steps.emplace_back(PeriodAction::Certify, day_of(held.certified_at));
    std::string refused;
    for (const auto& [action, on] : steps) {
      // Read anew for every step, so a version raised by the step before is not passed on stale.
      CVZ_TRY_ASSIGN(const int32_t version, read_project_version(ctx.conn, static_cast<int32_t>(ctx.project_id)));
      auto moved = change_period_status(ctx.conn, s, period, version, CodeText<PeriodAction>(action), on);
      if (!moved.ok()) {
        // A failure of the database is no refusal to report.
        if (moved.error().kind == ErrorKind::Database) return std::move(moved).error();
        refused = moved.error().message;
        // Steps already taken stay: if submitting succeeds and certifying is refused, the
        // application remains submitted.
        break;
      }
    }
    // The row itself tells how far the application came, whichever step was refused.
    CVZ_TRY_ASSIGN(Statement st, ctx.conn.query("SELECT status FROM periods WHERE id = ?1", period));
    CVZ_TRY_STATUS(st.expect_row());
    const std::string now = st.text(0);
    if (now == held.status) continue;
    // No refusal and still a different status is the "paid" case: both steps succeeded, and
    // payments have to settle the rest.
    const std::string why = !refused.empty() ? refused : "an application is paid only through its payments.";
    ctx.report.warnings.push_back("Application No. " + std::to_string(m.no) + " is " + held.status +
                                  " in the file and " + now + " here: " + why);
  }
  return {};
}

}  // namespace corvane
