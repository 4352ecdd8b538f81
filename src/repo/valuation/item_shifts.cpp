// Reads the project's valuation once (from the cache when it holds it) and
// compares it with the same load at the proposed figures, or reads off it
// the items the latest issued certificate counts.
#include "repo/valuation/item_shifts.h"

#include <sqlite3.h>

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>

#include <nlohmann/json.hpp>

#include "domain/valuation/item_change_effects.h"
#include "repo/common/read_snapshot.h"
#include "repo/common/rows.h"
#include "repo/project_write.h"
#include "repo/valuation/contract_sums.h"
#include "repo/valuation/inputs.h"
#include "repo/valuation/reads.h"
#include "repo/valuation/terms.h"
#include "util/numbers.h"

namespace corvane {

namespace {

Result<std::optional<Decimal>> proposed_number(const std::optional<std::string>& text, std::string_view label) {
  if (!text) return std::optional<Decimal>{};
  CVZ_TRY_ASSIGN(Decimal d, parse_number_input(*text, label));
  return std::optional<Decimal>{d};
}

// Read of the applications, or write of any window that writes item rates:
// the question is asked of every writer, so the writer may read its answer
// even where the applications themselves are closed to it. A refusal for
// membership or of the database is the same whichever right is tried.
Status require_question_access(Connection& conn, const Session& s, int32_t project_id) {
  static constexpr std::array<std::pair<WindowKey, Access>, 5> kAskers = {{
      {WindowKey::PaymentApplications, Access::Read},
      {WindowKey::Boq, Access::Write},
      {WindowKey::Quotations, Access::Write},
      {WindowKey::RateAnalysis, Access::Write},
      {WindowKey::BoqPricing, Access::Write},
  }};
  std::optional<AuthError> first;
  for (const auto& [window, access] : kAskers) {
    std::optional<AuthError> refused = check_module_access(conn, s, window, access, true, project_id);
    if (!refused) return {};
    if (refused->kind != AuthError::Kind::Forbidden && refused->kind != AuthError::Kind::ReadOnly)
      return command_error_from_auth(*refused);
    if (!first) first = std::move(refused);
  }
  return command_error_from_auth(*first);
}

Result<std::shared_ptr<const PreparedValuation>> load_for_question(Connection& conn, const Session& s,
                                                                   int32_t project_id, ValuationCache* cache) {
  CVZ_TRY_STATUS(require_question_access(conn, s, project_id));
  CVZ_TRY_STATUS(read_project_version(conn, project_id));
  return load_prepared_valuation(conn, s, project_id, cache);
}

}  // namespace

Result<std::vector<ShiftedApplication>> load_item_shifts(Connection& conn, const Session& s, int32_t project_id,
                                                         const std::vector<ProposedItem>& items,
                                                         ValuationCache* cache) {
  std::vector<ProposedFigures> proposed;
  proposed.reserve(items.size());
  for (const ProposedItem& i : items) {
    ProposedFigures f{.item_id = i.item_id};
    CVZ_TRY_ASSIGN(f.qty, proposed_number(i.qty, "Quantity"));
    CVZ_TRY_ASSIGN(f.rate, proposed_number(i.rate, "Rate"));
    proposed.push_back(f);
  }
  const ReadSnapshot snapshot(conn);
  CVZ_TRY_ASSIGN(const std::shared_ptr<const PreparedValuation> prepared,
                 load_for_question(conn, s, project_id, cache));
  std::vector<ShiftedApplication> out;
  for (const ApplicationShift& shift : application_shifts(*prepared, proposed)) {
    const PeriodRow& row = prepared->in.rows[shift.position];
    out.push_back({.period_id = row.id,
                   .no = row.no,
                   .status = row.status,
                   .ipc_ref = row.ipc_ref,
                   .amount = format_money_rounded(shift.before),
                   .new_amount = format_money_rounded(shift.after),
                   .change = format_money_rounded(shift.after - shift.before)});
  }
  return out;
}

Result<IssuedItems> load_issued_items(Connection& conn, const Session& s, int32_t project_id, ValuationCache* cache) {
  const ReadSnapshot snapshot(conn);
  CVZ_TRY_ASSIGN(const std::shared_ptr<const PreparedValuation> prepared,
                 load_for_question(conn, s, project_id, cache));
  const ValuationInputs& in = prepared->in;
  IssuedItems out;
  // Every certificate, not the latest alone: an item one of them holds is
  // refused a deletion though a later one holds none of it.
  std::unordered_set<int32_t> held;
  for (size_t k = 0; k < in.rows.size(); ++k) {
    const PeriodRow& row = in.rows[k];
    if (!row.hist && row.status != ApplicationStatus::Draft) out.sent_out = true;
    if (!is_certified_or_paid(row.status)) continue;
    for (const auto& [id, q] : in.periods[k].quantities)
      if (q.applied_s != 0 || q.certified_s != 0 || q.amount_c.value_or(0) != 0) held.insert(id);
  }
  for (const ValuationItem& item : in.items)
    if (held.erase(item.id)) out.item_ids.push_back(item.id);
  return out;
}

namespace {

// One item as a valuation of one side sees it: its line and, while it is
// live, its bill and the headings above it (up to the first one not live),
// each with whether it is a heading still.
struct ItemSide {
  LineItem line{};
  std::optional<std::pair<int32_t, std::vector<std::pair<int32_t, bool>>>> place;
};

constexpr const char* kItemSideQuery =
    "SELECT i.bill_id, i.parent_id, i.qty_s, i.rate_s, i.is_summary, i.variation_id, i.basis, b.pay, "
    "i.deleted_at IS NULL AND b.deleted_at IS NULL FROM boq_items i JOIN bills b ON b.id = i.bill_id "
    "WHERE i.id = ?1 AND i.project_id = ?2";

constexpr const char* kParentQuery =
    "SELECT i.parent_id, i.deleted_at IS NULL AND b.deleted_at IS NULL, i.is_summary FROM boq_items i "
    "JOIN bills b ON b.id = i.bill_id WHERE i.id = ?1";

Result<ItemSide> item_side(Connection& conn, int32_t project_id, int32_t id, std::string_view contract_type) {
  ItemSide out;
  std::optional<int32_t> up;
  {
    CVZ_TRY_ASSIGN(Statement st, conn.query(kItemSideQuery, id, project_id));
    CVZ_TRY_ASSIGN(const bool row, st.step());
    if (!row) {
      out.line.live = false;
      return out;
    }
    ValuationItem v;
    v.id = id;
    v.bill_id = st.int32(0);
    v.qty = quantity_from_scaled(st.int64(2));
    v.rate = quantity_from_scaled(st.int64(3));
    v.is_summary = st.int64(4) != 0;
    v.is_vo = !st.is_null(5);
    v.basis = effective_basis(st.opt_text(6), st.opt_text(7), contract_type);
    out.line = line_item(v);
    out.line.live = st.boolean(8);
    if (!out.line.live) return out;
    out.place.emplace(v.bill_id, std::vector<std::pair<int32_t, bool>>{});
    up = st.opt_int32(1);
  }
  // As the whole load places it: a heading not live ends the walk.
  for (size_t depth = 0; up && depth < 64; ++depth) {
    CVZ_TRY_ASSIGN(Statement st, conn.query(kParentQuery, *up));
    CVZ_TRY_ASSIGN(const bool row, st.step());
    const bool live = row && st.boolean(1);
    out.place->second.emplace_back(*up, live && st.int64(2) != 0);
    up = live ? st.opt_int32(0) : std::nullopt;
  }
  return out;
}

Result<std::string> contract_type_of(Connection& conn, int32_t project_id) {
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT type FROM contracts WHERE project_id = ?1", project_id));
  CVZ_TRY_ASSIGN(const bool row, st.step());
  return row ? st.text(0) : std::string();
}

// The quantity rows of the items in the applications of the project sent
// out as `periods` names them, by application and item.
using SideRows = std::map<std::pair<int32_t, int32_t>, ItemQuantities>;
Result<SideRows> side_rows(Connection& conn, const std::string& items, const std::set<int32_t>& periods) {
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT q.period_id, q.boq_item_id, q.sub_qty_s, q.appr_qty_s, "
                                          "q.amount_qty_s, q.amount_c FROM json_each(?1) j "
                                          "JOIN period_quantities q ON q.boq_item_id = j.value",
                                          items));
  SideRows out;
  CVZ_TRY_STATUS(for_each_row(st, [&] {
    if (!periods.count(st.int32(0))) return;
    ItemQuantities& q = out[{st.int32(0), st.int32(1)}];
    q.applied_s = st.int64(2);
    q.certified_s = st.int64(3);
    if (!st.is_null(4) && !st.is_null(5)) {
      q.amount_quantity_s = st.int64(4);
      q.amount_c = st.int64(5);
    }
  }));
  return out;
}

Decimal reopened(const ItemSide& side, const ItemQuantities& row, Which which) {
  if (!side.line.live || side.line.is_summary) return Decimal();
  return quantity_value(side.line, row, which);
}

MovedItem moved_item(const PreparedValuation& before, const PreparedValuation& after, int32_t id) {
  for (const auto* list : {&after.in.items, &before.in.items, &after.in.gone_items, &before.in.gone_items})
    for (const ValuationItem& i : *list)
      if (i.id == id) return {.item_id = id, .reference = i.reference, .description = i.description};
  return {.item_id = id};
}

}  // namespace

Result<std::optional<IssuedChange>> issued_change_of_write(Connection& committed, Connection& conn,
                                                           int32_t project_id) {
  CVZ_TRY_ASSIGN(ValuationInputs was, read_valuation_inputs(committed, project_id));
  CVZ_TRY_ASSIGN(ValuationInputs is, read_valuation_inputs(conn, project_id));
  const PreparedValuation before(std::move(was)), after(std::move(is));
  const IssuedMoves moves = issued_moves(before, after);
  if (moves.empty()) return std::optional<IssuedChange>();
  IssuedChange out;
  for (const int32_t id : moves.items) out.items.push_back(moved_item(before, after, id));
  for (const IssuedMoves::Application& a : moves.applications) {
    const PeriodRow& row = after.in.rows[a.position];
    ShiftedApplication shown{.period_id = row.id,
                             .no = row.no,
                             .status = row.status,
                             .ipc_ref = row.ipc_ref,
                             .amount = format_money_rounded(a.before),
                             .new_amount = format_money_rounded(a.after),
                             .change = format_money_rounded(a.after - a.before)};
    if (a.certified_before) shown.certified_amount = format_money_rounded(*a.certified_before);
    if (a.certified_after) shown.new_certified_amount = format_money_rounded(*a.certified_after);
    for (const IssuedMoves::Value& v : a.values) {
      const MovedItem named = moved_item(before, after, v.item_id);
      shown.values.push_back({.item_id = v.item_id,
                              .reference = named.reference,
                              .description = named.description,
                              .is_summary = v.heading,
                              .which = v.which,
                              .amount = format_money_rounded(v.before),
                              .new_amount = format_money_rounded(v.after)});
    }
    for (const IssuedMoves::Application::Line& l : a.lines)
      shown.lines.push_back(
          {.line = l.line, .amount = format_money_rounded(l.before), .new_amount = format_money_rounded(l.after)});
    out.applications.push_back(std::move(shown));
  }
  return std::optional<IssuedChange>(std::move(out));
}

Result<bool> issued_items_moved(Connection& committed, Connection& conn, int32_t project_id,
                                const std::vector<int32_t>& items) {
  if (items.empty()) return false;
  // The applications sent out as the write found them.
  std::set<int32_t> periods;
  {
    CVZ_TRY_ASSIGN(Statement st, committed.query("SELECT id FROM periods WHERE project_id = ?1 AND deleted_at IS NULL "
                                                 "AND status != 'draft' AND hist IS NULL",
                                                 project_id));
    CVZ_TRY_STATUS(for_each_row(st, [&] { periods.insert(st.int32(0)); }));
  }
  const std::string ids = nlohmann::json(items).dump();
  CVZ_TRY_ASSIGN(const SideRows rows_before, side_rows(committed, ids, periods));
  CVZ_TRY_ASSIGN(const SideRows rows_after, side_rows(conn, ids, periods));
  CVZ_TRY_ASSIGN(const std::string type_before, contract_type_of(committed, project_id));
  CVZ_TRY_ASSIGN(const std::string type_after, contract_type_of(conn, project_id));
  static const ItemQuantities kNone{};
  const auto holds = [](const ItemQuantities& q) {
    return q.applied_s != 0 || q.certified_s != 0 || q.amount_c.value_or(0) != 0;
  };
  for (const int32_t id : items) {
    CVZ_TRY_ASSIGN(const ItemSide before, item_side(committed, project_id, id, type_before));
    CVZ_TRY_ASSIGN(const ItemSide after, item_side(conn, project_id, id, type_after));
    for (const int32_t period : periods) {
      auto b = rows_before.find({period, id});
      auto a = rows_after.find({period, id});
      const ItemQuantities& qb = b == rows_before.end() ? kNone : b->second;
      const ItemQuantities& qa = a == rows_after.end() ? kNone : a->second;
      if (!holds(qb) && !holds(qa)) continue;
      if (before.place != after.place || before.line.is_vo != after.line.is_vo) return true;
      for (const Which w : {Which::Applied, Which::Certified})
        if (reopened(before, qb, w) != reopened(after, qa, w)) return true;
    }
  }
  return false;
}

Result<bool> contract_sum_moves_submitted(Connection& committed, Connection& conn, int32_t project_id,
                                          const std::vector<int32_t>& items, bool whole_boq) {
  // The cheap looks first: the rates, a submitted application, a baseline.
  CVZ_TRY_ASSIGN(const Terms terms, read_terms(conn, project_id));
  const Rates rates = terms_rates(terms);
  // Neither line reads the sum at these rates.
  if ((rates.retention.is_zero() || rates.retention_limit.is_zero()) && rates.advance.is_zero()) return false;
  {
    CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT EXISTS (SELECT 1 FROM periods WHERE project_id = ?1 AND "
                                            "deleted_at IS NULL AND status = 'submitted' AND hist IS NULL)",
                                            project_id));
    CVZ_TRY_STATUS(st.expect_row());
    if (!st.boolean(0)) return false;
  }
  // A contract baseline fixes the sum; a change to it is a change of the terms.
  CVZ_TRY_ASSIGN(const std::optional<int64_t> baseline, contract_baseline_sum(conn, project_id));
  if (baseline) return false;
  const char* file = sqlite3_db_filename(conn.raw(), "main");
  auto state_before = read_valuation_key(committed, project_id);
  auto state_after = read_valuation_key(conn, project_id);
  // A project this write deleted moves no one's application.
  for (const auto* read : {&state_before, &state_after})
    if (!read->ok()) return read->error().kind == ErrorKind::NotFound ? Result<bool>(false) : read->error();
  const ContractSumKey key_before{file ? file : "", state_before.value()},
      key_after{file ? file : "", state_after.value()};
  std::optional<int64_t> was, is;
  if (whole_boq) {
    CVZ_TRY_ASSIGN(was, boq_contract_sum_cents(committed, project_id));
    CVZ_TRY_ASSIGN(is, boq_contract_sum_cents(conn, project_id));
  } else {
    CVZ_TRY_ASSIGN(const std::optional<int64_t> part_was, items_contract_sum_cents(committed, items));
    CVZ_TRY_ASSIGN(const std::optional<int64_t> part_is, items_contract_sum_cents(conn, items));
    if (!part_was || !part_is) return true;
    if (*part_was == *part_is) {
      if (const auto kept = kept_contract_sum(key_before)) note_contract_sum_of_write(key_after, *kept);
      return false;
    }
    // The sum before is the last write's, when this program made it; else the BoQ is read whole once.
    was = kept_contract_sum(key_before);
    if (!was) {
      CVZ_TRY_ASSIGN(was, boq_contract_sum_cents(committed, project_id));
    }
    if (was) is = *was + (*part_is - *part_was);
  }
  if (!was || !is) return true;
  note_contract_sum_of_write(key_after, *is);
  if (*was == *is) return false;
  CVZ_TRY_ASSIGN(ValuationInputs in, read_submitted_inputs(conn, project_id));
  const Decimal sum_before = money_from_cents(*was), sum_after = money_from_cents(*is);
  const ValuationBook book(in.items);
  Decimal previous_net;
  for (size_t k = 0; k < in.periods.size(); ++k) {
    const ValuationPeriod& p = in.periods[k];
    if (is_certified_or_paid(p.status)) {
      if (const IssuedCertificate* issued = issued_figures(p)) {
        previous_net = issued->lines.certified.net_to_date;
      } else if (p.hist) {
        previous_net = lines_as_valued(book, in.periods, k, rates, sum_after, previous_net).certified.net_to_date;
      } else {
        return true;  // valued from rows this read leaves out
      }
      continue;
    }
    if (p.status != ApplicationStatus::Submitted || p.hist) continue;
    const PeriodLines before = lines_as_valued(book, in.periods, k, rates, sum_before, previous_net);
    const PeriodLines after = lines_as_valued(book, in.periods, k, rates, sum_after, previous_net);
    if (before.applied.amount_due != after.applied.amount_due ||
        before.certified.amount_due != after.certified.amount_due)
      return true;
  }
  return false;
}

}  // namespace corvane
