/*
 * Turns a quotation package's stored rows into a view that compares its suppliers, and carries one
 * supplier's rates over into the BoQ. build_package_view is the hub: it resolves the package's
 * project, checks access, reads suppliers, lines and prices, and passes them to compare_quotes;
 * the package list and the adoption both start from its result. Index s means the same supplier in
 * the supplier list, the discounts, the ids and a line's rates, so these must keep one order.
 * Adoption plans its edits first and leaves out deleted items; adopt_quotes then writes the rest
 * and records an audit event.
 */
#include "repo/pricing/quotes.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "auth/audit.h"
#include "domain/pricing/quote_compare.h"
#include "repo/boq/reads.h"
#include "repo/common/checks.h"
#include "util/numbers.h"
#include "util/stored_enum.h"

namespace corvane {
namespace {

uint64_t price_key(int32_t line_id, int32_t supplier_id) {
  // The supplier id goes through uint32_t before widening; a negative id widened directly would be
  // sign-extended and overwrite the line's half.
  return (static_cast<uint64_t>(static_cast<uint32_t>(line_id)) << 32) | static_cast<uint32_t>(supplier_id);
}

// Does not test deleted_at itself. build_package_view calls lookup_package_project first, which
// refuses a deleted package.
Status read_package_row(Connection& conn, int32_t package_id, PackageInput& out) {
  auto st = conn.query("SELECT name, notes, status, recommended FROM quote_packages WHERE id = ?1", package_id);
  if (!st.ok()) return std::move(st).error();
  CVZ_TRY_STATUS(st->expect_row());
  out.id = package_id;
  out.name = st->text(0);
  out.notes = st->text(1);
  // The checked read turns a stored value outside PackageStatus into an error; summarise_package
  // relies on this when it unwraps the status.
  CVZ_TRY_ASSIGN(const PackageStatus status, checked_enum<PackageStatus>(*st, 2));
  out.status = status;
  CVZ_TRY_ASSIGN(out.recommended, st->checked_opt_int32(3));
  return {};
}

// Fills `discounts` and `ids` in step with the returned suppliers, one entry each per row. Both
// must come in empty, or their positions no longer match the result.
Result<std::vector<SupplierView>> read_suppliers(Connection& conn, int32_t package_id, std::vector<Decimal>& discounts,
                                                 std::vector<int32_t>& ids) {
  // Ordering by id after sort keeps positions fixed when two suppliers share a sort value.
  auto st = conn.query(
      "SELECT id, name, subcontractor_id, discount_pct_s, notes FROM quote_suppliers "
      "WHERE package_id = ?1 AND deleted_at IS NULL ORDER BY sort, id",
      package_id);
  if (!st.ok()) return std::move(st).error();
  std::vector<SupplierView> out;
  while (true) {
    CVZ_TRY_ASSIGN(bool row, st->step());
    if (!row) break;
    SupplierView v;
    CVZ_TRY_ASSIGN(const int32_t id, st->checked_int32(0));
    v.input.id = id;
    v.input.name = st->text(1);
    CVZ_TRY_ASSIGN(v.input.subcontractor_id, st->checked_opt_int32(2));
    const Decimal discount = quantity_from_scaled(st->int64(3));
    v.input.discount_pct = format_decimal(discount);
    v.input.notes = st->text(4);
    // The three pushes come after the row's last read that can fail, so the vectors grow together.
    // The Decimal is kept beside its formatted text so that the comparison need not parse it back.
    discounts.push_back(discount);
    ids.push_back(id);
    out.push_back(std::move(v));
  }
  return out;
}

// Works like read_suppliers, with `quantities` and `ids` parallel to the returned lines.
Result<std::vector<QuoteLine>> read_lines(Connection& conn, int32_t package_id, std::vector<Decimal>& quantities,
                                          std::vector<int32_t>& ids) {
  // The left join keeps lines that have no BoQ item; their reference and BoQ rate come back null
  // and stay unset. It does not test whether the item is deleted, so such a line still shows its
  // reference.
  auto st = conn.query(
      "SELECT l.id, l.item_id, i.ref, l.description, l.unit, l.qty_s, i.rate_s FROM quote_lines l "
      "LEFT JOIN boq_items i ON i.id = l.item_id WHERE l.package_id = ?1 AND l.deleted_at IS NULL "
      "ORDER BY l.sort, l.id",
      package_id);
  if (!st.ok()) return std::move(st).error();
  std::vector<QuoteLine> out;
  while (true) {
    CVZ_TRY_ASSIGN(bool row, st->step());
    if (!row) break;
    QuoteLine l;
    CVZ_TRY_ASSIGN(const int32_t id, st->checked_int32(0));
    l.id = id;
    CVZ_TRY_ASSIGN(l.item_id, st->checked_opt_int32(1));
    l.item_ref = st->opt_text(2);
    l.description = st->text(3);
    l.unit = st->text(4);
    const Decimal qty = quantity_from_scaled(st->int64(5));
    l.qty = format_decimal(qty);
    if (auto rate = st->opt_int64(6)) l.boq_rate = format_scaled(*rate);
    quantities.push_back(qty);
    ids.push_back(id);
    out.push_back(std::move(l));
  }
  return out;
}

// Every price of the package, deleted lines' and suppliers' included: only
// live ones are ever looked up.
Result<std::unordered_map<uint64_t, std::optional<int64_t>>> read_prices(Connection& conn, int32_t package_id) {
  // Prices are reached through their line because the package id is held there.
  auto st = conn.query(
      "SELECT p.line_id, p.supplier_id, p.rate_s FROM quote_prices p JOIN quote_lines l ON l.id = p.line_id "
      "WHERE l.package_id = ?1",
      package_id);
  if (!st.ok()) return std::move(st).error();
  std::unordered_map<uint64_t, std::optional<int64_t>> out;
  while (true) {
    CVZ_TRY_ASSIGN(bool row, st->step());
    if (!row) break;
    // A stored null rate stays in the map as an empty value, and build_package_view treats it like
    // a missing row. Should a pair occur twice, the last row read wins.
    out[price_key(st->int32(0), st->int32(1))] = st->opt_int64(2);
  }
  return out;
}

}  // namespace

// A deleted package gets the same answer as one that never existed.
Result<int32_t> lookup_package_project(Connection& conn, int32_t package_id) {
  auto st = conn.query("SELECT project_id FROM quote_packages WHERE id = ?1 AND deleted_at IS NULL", package_id);
  if (!st.ok()) return std::move(st).error();
  CVZ_TRY_ASSIGN(bool row, st->step());
  if (!row) return CommandError::not_found("Package not found.");
  return st->checked_int32(0);
}

// The project lookup comes first because access is checked against the project, and no suppliers,
// lines or prices are read until that check passes.
Result<PackageView> build_package_view(Connection& conn, const Session& session, int32_t package_id) {
  CVZ_TRY_ASSIGN(const int32_t project_id, lookup_package_project(conn, package_id));
  CVZ_TRY_STATUS(require_module_access(conn, session, WindowKey::Quotations, Access::Read, true, project_id));
  PackageView view;
  CVZ_TRY_STATUS(read_package_row(conn, package_id, view.package));
  std::vector<Decimal> discounts, quantities;
  std::vector<int32_t> supplier_ids, line_ids;
  CVZ_TRY_ASSIGN(view.suppliers, read_suppliers(conn, package_id, discounts, supplier_ids));
  CVZ_TRY_ASSIGN(view.lines, read_lines(conn, package_id, quantities, line_ids));
  CVZ_TRY_ASSIGN(const auto prices, read_prices(conn, package_id));

  // Indexed by line, then by supplier position. It holds the prices as decimals for
  // compare_quotes, while each line's `rates` holds the same cells as text.
  std::vector<std::vector<std::optional<Decimal>>> grid(view.lines.size());
  for (size_t i = 0; i < view.lines.size(); ++i) {
    auto& row = grid[i];
    auto& rates = view.lines[i].rates;
    // Both rows are sized to the full supplier count, so an unpriced cell is an empty entry and
    // later prices keep their positions.
    row.resize(supplier_ids.size());
    rates.resize(supplier_ids.size());
    for (size_t s = 0; s < supplier_ids.size(); ++s) {
      const auto it = prices.find(price_key(line_ids[i], supplier_ids[s]));
      if (it == prices.end() || !it->second) continue;
      row[s] = quantity_from_scaled(*it->second);
      rates[s] = format_decimal(*row[s]);
    }
  }

  // Totals beyond the decimal's range come from input gone too far; every
  // caller, not only the commands, gets them as an orderly refusal.
  QuoteComparison cmp;
  try {
    cmp = compare_quotes(quantities, grid, discounts);
  } catch (const DecimalError& e) {
    return CommandError::invalid(e.message());
  }
  for (size_t i = 0; i < view.lines.size(); ++i) {
    // A line for which the comparison names no lowest keeps the field's default.
    if (cmp.lines[i]) view.lines[i].lowest = static_cast<int32_t>(*cmp.lines[i]);
  }
  for (size_t s = 0; s < view.suppliers.size(); ++s) {
    SupplierView& v = view.suppliers[s];
    const SupplierTotals& t = cmp.suppliers[s];
    v.quoted = format_money_rounded(t.quoted);
    v.plugged = format_money_rounded(t.plugged);
    v.normalised = format_money_rounded(t.normalised);
    v.plugs = t.plugs;
    // cmp.lowest is a position in the supplier list, not a supplier id, so at most one supplier is
    // flagged.
    v.lowest = cmp.lowest == s;
  }
  return view;
}

// Builds the whole view for one list row, so the lowest total shown here is the same text as in
// the package itself, and the access check comes with it.
Result<PackageRow> summarise_package(Connection& conn, const Session& session, int32_t package_id) {
  CVZ_TRY_ASSIGN(const PackageView view, build_package_view(conn, session, package_id));
  PackageRow row;
  row.id = package_id;
  row.name = view.package.name;
  // Read through checked_enum, so always one of the statuses.
  row.status = view.package.status.value().value_or(PackageStatus::Open);
  row.suppliers = static_cast<int32_t>(view.suppliers.size());
  row.lines = static_cast<int32_t>(view.lines.size());
  // When no supplier is flagged, both lowest fields keep their defaults.
  for (const SupplierView& s : view.suppliers) {
    if (!s.lowest) continue;
    row.lowest = s.input.name;
    row.lowest_total = s.normalised;
    break;
  }
  // The view holds live suppliers only, so a recommendation that points to a deleted one finds no
  // match and leaves the name unset.
  if (view.package.recommended) {
    for (const SupplierView& s : view.suppliers) {
      if (s.input.id != view.package.recommended) continue;
      row.recommended = s.input.name;
      break;
    }
  }
  return row;
}

// Access is checked here as well as in each summarise_package call, so that a project without
// packages is refused too. One package that fails to load fails the whole list.
Result<std::vector<PackageRow>> load_quote_package_rows(Connection& conn, const Session& session, int32_t project_id) {
  CVZ_TRY_STATUS(require_module_access(conn, session, WindowKey::Quotations, Access::Read, true, project_id));
  // The ids are collected first, and the block ends the statement before the summaries run their
  // own queries.
  std::vector<int32_t> ids;
  {
    auto st = conn.query("SELECT id FROM quote_packages WHERE project_id = ?1 AND deleted_at IS NULL ORDER BY name",
                         project_id);
    if (!st.ok()) return std::move(st).error();
    while (true) {
      CVZ_TRY_ASSIGN(bool row, st->step());
      if (!row) break;
      CVZ_TRY_ASSIGN(const int32_t id, st->checked_int32(0));
      ids.push_back(id);
    }
  }
  std::vector<PackageRow> rows;
  rows.reserve(ids.size());
  for (const int32_t id : ids) {
    CVZ_TRY_ASSIGN(PackageRow row, summarise_package(conn, session, id));
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<CellEdit> build_adoption_edits(const std::vector<QuoteLine>& lines, size_t supplier_position,
                                           const Decimal& factor) {
  std::vector<CellEdit> edits;
  for (const QuoteLine& line : lines) {
    // A line without a BoQ item has no rate to write to. The position test keeps the index in
    // range for a line with a shorter rates list.
    if (!line.item_id || supplier_position >= line.rates.size()) continue;
    const auto& rate = line.rates[supplier_position];
    if (!rate) continue;
    // Rounding is half away from zero: 1.2345 with a factor of 1.1 gives 1.35795, which becomes
    // 1.3580.
    const Decimal adopted = (parse_decimal_or_zero(*rate) * factor).round_half_away(4);
    edits.push_back({*line.item_id, "rate", format_decimal(adopted)});
  }
  return edits;
}

namespace {

struct AdoptionPlan {
  std::vector<CellEdit> edits;
  std::vector<std::string> skipped;  // references of deleted items, marked
};

// The rate edits adopting `supplier_id`'s prices raised by the markup would
// write, and the items deleted since that its priced lines were taken from,
// which no edit goes to; the caller has checked access to the package.
Result<AdoptionPlan> adoption_edits(Connection& conn, const Session& session, int32_t package_id, int32_t supplier_id,
                                    const std::string& markup_pct) {
  CVZ_TRY_ASSIGN(const PackageView view, build_package_view(conn, session, package_id));
  // Rates are stored by supplier position, so the id has to be translated first. A deleted
  // supplier or one of another package is not in the view and ends as not found.
  std::optional<size_t> position;
  for (size_t s = 0; s < view.suppliers.size(); ++s) {
    if (view.suppliers[s].input.id == supplier_id) {
      position = s;
      break;
    }
  }
  if (!position) return CommandError::not_found("Supplier not found.");
  CVZ_TRY_ASSIGN(const Decimal markup, parse_number_input(markup_pct, "Markup"));
  // A markup past the decimal's range is the user's input gone too far.
  std::vector<CellEdit> all;
  try {
    // A markup of 10 gives a factor of 1.1. The supplier's discount plays no part in it. The
    // division and the products in build_adoption_edits share this try block, since either may
    // leave the decimal's range.
    const Decimal factor = Decimal(1) + markup / Decimal(100);
    all = build_adoption_edits(view.lines, *position, factor);
  } catch (const DecimalError&) {
    return CommandError::invalid("The markup makes a rate too large.");
  }
  std::vector<int32_t> ids;
  ids.reserve(all.size());
  // The ids are copied out before the loop below moves the edits away.
  for (const CellEdit& e : all) ids.push_back(e.item_id);
  CVZ_TRY_ASSIGN(const int32_t project_id, lookup_package_project(conn, package_id));
  CVZ_TRY_ASSIGN(const auto gone, deleted_item_refs(conn, project_id, ids));
  AdoptionPlan out;
  for (CellEdit& e : all) {
    const auto g = gone.find(e.item_id);
    if (g == gone.end()) {
      out.edits.push_back(std::move(e));
      continue;
    }
    std::string ref = g->second + " (deleted)";
    // Several lines may come from the same deleted item; its reference is listed once, in the
    // order first met.
    if (std::find(out.skipped.begin(), out.skipped.end(), ref) == out.skipped.end())
      out.skipped.push_back(std::move(ref));
  }
  return out;
}

}  // namespace

Result<std::vector<CellEdit>> load_adoption_edits(Connection& conn, const Session& session, int32_t package_id,
                                                  int32_t supplier_id, const std::string& markup_pct) {
  CVZ_TRY_STATUS(record_project_for(conn, session, WindowKey::Quotations, Access::Read,
                                    lookup_package_project(conn, package_id), "Package not found."));
  CVZ_TRY_ASSIGN(AdoptionPlan adoption, adoption_edits(conn, session, package_id, supplier_id, markup_pct));
  // Only the edits are handed back; the skipped references are dropped. The explicit move is
  // needed because a returned member is not moved implicitly.
  return std::move(adoption.edits);
}

Result<QuoteAdoption> adopt_quotes(Connection& conn, const Session& session, int32_t package_id,
                                   int32_t expected_version, int32_t supplier_id, const std::string& markup_pct) {
  // Write access and membership are settled before anything of the package is told.
  CVZ_TRY_ASSIGN(const int32_t project_id,
                 record_project_for(conn, session, WindowKey::Quotations, Access::Write,
                                    lookup_package_project(conn, package_id), "Package not found."));
  CVZ_TRY_ASSIGN(AdoptionPlan adoption, adoption_edits(conn, session, package_id, supplier_id, markup_pct));
  const std::vector<CellEdit>& edits = adoption.edits;
  // With nothing to write the BoQ is left alone and expected_version is not consulted, but the
  // audit event below is still recorded with a count of 0.
  if (!edits.empty()) {
    CVZ_TRY_STATUS(apply_cell_edits_and_reload(conn, session, project_id, expected_version, edits));
  }
  const auto n = static_cast<int32_t>(edits.size());
  // Comes after the write, so an adoption whose edits were refused returns earlier and records no
  // event.
  CVZ_TRY_STATUS(audit_event(conn, session.user_id, project_id, "quote_package", package_id, "adopt", std::nullopt,
                             nlohmann::json{{"items", n}, {"supplier", supplier_id}}));
  QuoteAdoption out;
  out.adopted = n;
  out.skipped = std::move(adoption.skipped);
  return out;
}

std::vector<PriceEdit> demo_quote_prices(const std::vector<QuoteLine>& lines,
                                         const std::vector<int32_t>& supplier_ids) {
  std::vector<PriceEdit> out;
  out.reserve(lines.size() * supplier_ids.size());
  for (const QuoteLine& line : lines) {
    const int32_t l = line.id.value_or(0);
    for (const int32_t s : supplier_ids) {
      // Widened to 64 bits before multiplying, as an int32_t product could overflow for large ids.
      const int64_t v = static_cast<int64_t>(l) * 31 + static_cast<int64_t>(s) * 17;
      const uint64_t price = static_cast<uint64_t>(v) % 900 + 50;
      out.push_back({l, s, std::to_string(price)});
    }
  }
  return out;
}

}  // namespace corvane
