/*
 * Builds the full view of one register: its live rows evaluated, money totals, the notice period
 * and the list of registers with their row counts. The evaluation context is filled first, with
 * today's date, the notice days and the price weights, because the evaluation of each row reads
 * it. Totals are then worked out from the evaluated rows, not from the database. Nothing is
 * written.
 */
#include "repo/registers/view.h"

#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "domain/registers/defs.h"
#include "domain/registers/evaluation.h"
#include "repo/admin/reads.h"
#include "repo/common/checks.h"
#include "util/clock.h"
#include "util/json_text.h"
#include "util/numbers.h"

namespace corvane {
namespace {

// The notice period by the thresholds' own reader, so both read the stored
// text by one rule and one default.
Result<int64_t> read_notice_days(Connection& conn, int32_t project_id) {
  CVZ_TRY_ASSIGN(const Thresholds thresholds, load_thresholds(conn, project_id));
  return thresholds.notice_days;
}

// Each weight separately: a readable JSON string replaces its default.
Status read_price_weights(Connection& conn, int32_t project_id, RegisterEvalContext& ctx) {
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT settings FROM register_settings WHERE project_id = ?1 AND "
                                          "register = 'priceadj'",
                                          project_id));
  CVZ_TRY_ASSIGN(const bool row, st.step());
  // With no settings row, or with text that is not a JSON object, the context keeps the weights it
  // was built with and the load carries on.
  if (!row) return {};
  const auto settings = parse_json(st.text_view(0), false);
  if (settings.is_discarded() || !settings.is_object()) return {};
  const std::pair<const char*, Decimal*> weights[] = {{"a", &ctx.a}, {"b", &ctx.b}, {"c", &ctx.c}, {"d", &ctx.d}};
  for (const auto& [key, target] : weights) {
    auto it = settings.find(key);
    // Only strings count, the form set_price_weights stores. With {"a": "0.40", "b": 0.3}, a
    // becomes 0.40 while b, a JSON number, keeps its default; so does a string that parse_decimal
    // cannot read.
    if (it == settings.end() || !it->is_string()) continue;
    if (auto d = parse_decimal(it->get_ref<const std::string&>())) *target = *d;
  }
  return {};
}

Result<std::vector<RegisterRowView>> collect_register_rows(Statement& st, std::string_view register_key,
                                                           const RegisterEvalContext& ctx) {
  std::vector<RegisterRowView> rows;
  while (true) {
    CVZ_TRY_ASSIGN(const bool row, st.step());
    if (!row) break;
    CVZ_TRY_ASSIGN(const int32_t id, st.checked_int32(0));
    // The column numbers follow the caller's SELECT: id, ref, status, data. Reordering that query
    // means changing this call too.
    rows.push_back(evaluate_register_row(register_key, id, st.text(1), st.text(2), st.text_view(3), ctx));
  }
  return rows;
}

// A register with no live rows has no entry in the map, rather than a zero.
Result<std::map<std::string, int32_t>> count_rows_by_register(Connection& conn, int32_t project_id) {
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT register, COUNT(*) FROM register_rows WHERE project_id = ?1 AND "
                                          "deleted_at IS NULL GROUP BY register",
                                          project_id));
  std::map<std::string, int32_t> counts;
  while (true) {
    CVZ_TRY_ASSIGN(const bool row, st.step());
    if (!row) break;
    CVZ_TRY_ASSIGN(const int32_t n, st.checked_int32(1));
    counts[st.text(0)] = n;
  }
  return counts;
}

// Out-of-range values stop at the nearest limit: 3,000,000,000 becomes 2,147,483,647. A bare cast
// would give an unrelated number.
int32_t clamp_to_int32(int64_t v) {
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

}  // namespace

Result<RegisterView> load_register_view(Connection& conn, const Session& session, int32_t project_id,
                                        std::string_view register_key) {
  CVZ_TRY_STATUS(require_module_access(conn, session, WindowKey::Registers, Access::Read, true, project_id));
  CVZ_TRY_STATUS(check_project_exists(conn, project_id));
  const RegisterDef* def = find_register_def(register_key);
  if (!def) return unknown_register_error();

  RegisterEvalContext ctx;
  ctx.today = local_today();
  CVZ_TRY_ASSIGN(ctx.notice_days, read_notice_days(conn, project_id));
  CVZ_TRY_STATUS(read_price_weights(conn, project_id, ctx));

  RegisterView view;
  view.def = *def;
  {
    // The id at the end of the sort order settles ties, so rows with equal sort and ref keep a
    // steady order. The block ends the statement's life before the count query below.
    CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT id, ref, status, data FROM register_rows WHERE project_id = ?1 "
                                            "AND register = ?2 AND deleted_at IS NULL ORDER BY sort, ref, id",
                                            project_id, enum_text(def->key)));
    CVZ_TRY_ASSIGN(view.rows, collect_register_rows(st, enum_text(def->key), ctx));
  }
  view.totals = register_money_totals(*def, view.rows);
  // Only the figure shown is narrowed; the rows were evaluated with the full 64-bit value.
  view.notice_days = clamp_to_int32(ctx.notice_days);
  // Covers all the project's registers, not just the one asked for, since the view also carries
  // the list of registers.
  CVZ_TRY_ASSIGN(const auto counts, count_rows_by_register(conn, project_id));
  view.registers = register_list_with_counts(counts);
  if (def->key == RegisterKey::PriceAdjustment) view.weights = price_weight_texts(ctx.a, ctx.b, ctx.c, ctx.d);
  return view;
}

}  // namespace corvane
