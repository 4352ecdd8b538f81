// Quantity edits of a payment application. The inputs are read once, before
// the transaction; the version lock inside it refuses the call when the
// project changed in between, so no edit is computed from stale figures.
#include "repo/valuation/period_quantities.h"

#include <nlohmann/json.hpp>

#include "repo/project_write.h"
#include "repo/valuation/inputs.h"
#include "repo/valuation/views.h"
#include "util/error.h"
#include "util/numbers.h"

namespace corvane {
namespace {

// The statements of each side. Column names reach the SQL text from here only.
struct Side {
  const char* column;
  const char* read_sql;
  const char* upsert_sql;
};
constexpr Side kApplied = {"sub_qty_s",
                           "SELECT sub_qty_s FROM period_quantities WHERE period_id = ?1 AND boq_item_id = ?2",
                           "INSERT INTO period_quantities (period_id, boq_item_id, sub_qty_s) VALUES (?1, ?2, ?3) "
                           "ON CONFLICT (period_id, boq_item_id) DO UPDATE SET sub_qty_s = excluded.sub_qty_s"};
constexpr Side kCertified = {"appr_qty_s",
                             "SELECT appr_qty_s FROM period_quantities WHERE period_id = ?1 AND boq_item_id = ?2",
                             "INSERT INTO period_quantities (period_id, boq_item_id, appr_qty_s) VALUES (?1, ?2, ?3) "
                             "ON CONFLICT (period_id, boq_item_id) DO UPDATE SET appr_qty_s = excluded.appr_qty_s"};
const Side& side_of(Which w) { return w == Which::Applied ? kApplied : kCertified; }

// Applied quantities move while the contractor prepares the claim, certified
// ones while the certifier has it.
Status check_status(Which which, ApplicationStatus status) {
  if (which == Which::Certified && status != ApplicationStatus::Submitted)
    return CommandError::invalid("Certified quantities can only change while the application is submitted.");
  if (which == Which::Applied && status != ApplicationStatus::Draft)
    return CommandError::invalid("Applied quantities can only change while the application is a draft.");
  return {};
}

// The cumulative an edit asks for, unrounded: a percentage of the BoQ
// quantity, this application's quantity on top of the previous cumulative,
// or the cumulative itself, in that order of precedence.
Result<Decimal> requested_cumulative(const QtyEdit& e, const Decimal& boq_qty, const Decimal& previous) {
  if (e.pct) {
    CVZ_TRY_ASSIGN(const Decimal pct, parse_number_input(*e.pct, "Percentage"));
    const auto share = pct.checked_div(Decimal(100));
    const auto value = share ? share->checked_mul(boq_qty) : std::nullopt;
    if (!value) return CommandError::invalid("Percentage gives a quantity that is too large.");
    return *value;
  }
  if (e.this_period) {
    CVZ_TRY_ASSIGN(const Decimal here, parse_number_input(*e.this_period, "Quantity"));
    const auto value = previous.checked_add(here);
    if (!value) return CommandError::invalid("Quantity is too large.");
    return *value;
  }
  return parse_number_input(e.qty.value_or("0"), "Quantity");
}

const ValuationItem* find_item(const ValuationInputs& in, int32_t id) {
  for (const auto& i : in.items)
    if (i.id == id) return &i;
  return nullptr;
}

// Whether the application holds the stored values of an imported past
// certificate. The column is asked directly: a stored text the valuation
// cannot read still marks a past certificate.
Result<bool> holds_past_certificate(Connection& conn, int32_t period_id) {
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT hist IS NOT NULL FROM periods WHERE id = ?1", period_id));
  CVZ_TRY_ASSIGN(const bool row, st.step());
  return row && st.boolean(0);
}

// Reads the stored value, upserts the new one and answers the audit entry.
Result<nlohmann::json> store_edit(Connection& conn, int32_t period_id, int32_t item_id, const Side& side,
                                  int64_t scaled) {
  std::optional<int64_t> before;
  {
    CVZ_TRY_ASSIGN(Statement st, conn.query(side.read_sql, period_id, item_id));
    CVZ_TRY_ASSIGN(const bool row, st.step());
    if (row) before = st.int64(0);
  }
  CVZ_TRY_STATUS(conn.execute(side.upsert_sql, period_id, item_id, scaled));
  nlohmann::json entry = {{"item", item_id}, {"which", side.column}, {"after", format_scaled(scaled)}};
  entry["before"] = before ? nlohmann::json(format_scaled(*before)) : nlohmann::json(nullptr);
  return entry;
}

// The applied or certified cumulative of the live application just before,
// whatever its status; 0 for the first application.
Decimal previous_cumulative(const ValuationInputs& in, size_t position, int32_t item_id, Which which) {
  if (position == 0) return Decimal();
  return quantity_on(in.periods[position - 1], item_id, which);
}

}  // namespace

namespace {

// A write and the inputs it was checked against, brought up to date with
// what it stored, so an answer can be valued without reading them again.
// The inputs come from the cache when it held them, and go back there.
struct WrittenQuantities {
  std::shared_ptr<PreparedValuation> kept;  // the inputs when taken from the cache
  ValuationInputs loaded;                   // else, read for this write
  ValuationInputs& in() { return kept ? kept->in : loaded; }
  size_t position = 0;
  std::vector<int32_t> items;  // the items written, in the order of the edits
  // Whether the inputs are the state the write was made on: nothing else
  // was saved between the read and the write.
  bool current = false;
  std::optional<ValuationKey> key;  // of the state written
};

Result<WrittenQuantities> write_quantities(Connection& conn, const Session& s, int32_t period_id,
                                           int32_t expected_version, const std::vector<QtyEdit>& edits,
                                           const ExactValues& exact = {}, ValuationCache* cache = nullptr) {
  CVZ_TRY_ASSIGN(const int32_t project_id, find_period_project(conn, period_id));
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::PaymentApplications, Access::Write, true, project_id));
  WrittenQuantities out;
  std::optional<ValuationKey> key;
  if (cache && !conn.in_transaction()) {
    // The check the load makes first, so a kept state answers no one the load would refuse.
    CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Projects, Access::Read, true, project_id));
    if (auto read = read_valuation_key(conn, project_id); read.ok()) {
      key = std::move(read).value();
      out.kept = cache->take(*key);
    }
  }
  if (!out.kept) {
    CVZ_TRY_ASSIGN(out.loaded, load_valuation_inputs(conn, s, project_id));
  }
  // A refused write puts nothing back: what it took may belong to a state
  // another program has replaced meanwhile.
  auto drop_kept = [&] { out.kept.reset(); };
  const ValuationInputs& in = out.in();
  size_t position = 0;
  while (position < in.rows.size() && in.rows[position].id != period_id) ++position;
  if (position == in.rows.size()) {
    drop_kept();
    return CommandError::not_found("Payment application not found.");
  }
  out.position = position;
  const ApplicationStatus status = in.rows[position].status;
  auto past_certificate = holds_past_certificate(conn, period_id);
  if (!past_certificate.ok() || past_certificate.value()) {
    drop_kept();
    if (!past_certificate.ok()) return std::move(past_certificate).error();
    return CommandError::invalid("Imported past certificates have no item quantities.");
  }

  struct Stored {
    int32_t item;
    Which which;
    int64_t scaled;
    std::optional<int64_t> cents;
  };
  std::vector<Stored> stored;
  auto write = [&](ProjectWrite& w) -> Status {
    out.current = w.version == in.version + 1;
    if (edits.empty()) {
      w.unchanged = true;
      return {};
    }
    nlohmann::json audit = nlohmann::json::array();
    for (const QtyEdit& e : edits) {
      const ValuationItem* item = find_item(in, e.item_id);
      if (!item) return CommandError::not_found("BOQ item not found.");
      if (item->is_summary) return CommandError::invalid("Summary items are valued through their sub-items.");
      CVZ_TRY_STATUS(check_status(e.which, status));
      const Decimal previous = previous_cumulative(in, position, item->id, e.which);
      CVZ_TRY_ASSIGN(const Decimal cumulative, requested_cumulative(e, item->qty, previous));
      // Variation items may take back more than was claimed; nothing else goes below zero.
      if (cumulative.signum() < 0 && !item->is_vo)
        return CommandError::invalid("A cumulative quantity cannot be negative.");
      CVZ_TRY_ASSIGN(const int64_t scaled, scale_quantity_or_error(cumulative, "Quantity"));
      CVZ_TRY_ASSIGN(nlohmann::json entry, store_edit(conn, period_id, item->id, side_of(e.which), scaled));
      audit.push_back(std::move(entry));
      std::optional<int64_t> cents;
      if (auto known = exact.find(item->id); known != exact.end() && e.which == Which::Applied) {
        CVZ_TRY_ASSIGN(cents, scale_money_or_error(known->second, "Amount"));
        CVZ_TRY_STATUS(conn.execute(
            "UPDATE period_quantities SET amount_qty_s = ?3, amount_c = ?4 WHERE period_id = ?1 AND boq_item_id = ?2",
            period_id, item->id, scaled, *cents));
      }
      stored.push_back({item->id, e.which, scaled, cents});
    }
    return w.audit(s, "period_quantities", period_id, "edit", std::nullopt, audit);
  };
  auto written = with_project_write(conn, project_id, expected_version, write);
  if (!written.ok()) {
    drop_kept();
    return std::move(written).error();
  }
  ValuationInputs& changed = out.in();
  changed.version = written.value();
  // Later edits of the same item overwrite earlier ones, as they did in the table.
  for (const Stored& e : stored) {
    ItemQuantities& q = changed.periods[position].quantities[e.item];
    (e.which == Which::Applied ? q.applied_s : q.certified_s) = e.scaled;
    if (e.cents) {
      q.amount_quantity_s = e.scaled;
      q.amount_c = e.cents;
    }
    out.items.push_back(e.item);
  }
  if (key) {
    key->version = changed.version;
    out.key = std::move(key);
  }
  return out;
}

}  // namespace

Result<int32_t> write_period_quantities(Connection& conn, const Session& s, int32_t period_id, int32_t expected_version,
                                        const std::vector<QtyEdit>& edits) {
  CVZ_TRY_ASSIGN(WrittenQuantities written, write_quantities(conn, s, period_id, expected_version, edits));
  return written.in().version;
}

Result<int32_t> write_period_quantities_valued(Connection& conn, const Session& s, int32_t period_id,
                                               int32_t expected_version, const std::vector<QtyEdit>& edits,
                                               const ExactValues& exact) {
  CVZ_TRY_ASSIGN(WrittenQuantities written, write_quantities(conn, s, period_id, expected_version, edits, exact));
  return written.in().version;
}

Result<PeriodPatch> set_period_quantities(Connection& conn, const Session& s, int32_t period_id,
                                          int32_t expected_version, const std::vector<QtyEdit>& edits,
                                          ValuationCache* cache) {
  CVZ_TRY_ASSIGN(WrittenQuantities written, write_quantities(conn, s, period_id, expected_version, edits, {}, cache));
  std::shared_ptr<PreparedValuation> prepared = std::move(written.kept);
  if (prepared)
    prepared->revalue_from(written.position);
  else
    prepared = std::make_shared<PreparedValuation>(std::move(written.loaded));
  PeriodPatch patch = ValuationViews(*prepared).patch(written.position, written.items);
  // Kept only as the state the write made: a change saved between the read
  // and the write is not in these inputs.
  if (cache && written.current && written.key) cache->put(std::move(*written.key), std::move(prepared));
  return patch;
}

}  // namespace corvane
