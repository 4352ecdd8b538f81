// Quotation packages: one package of 2,000 lines by 10 suppliers, whose
// 20,000 prices are written by one set_quote_prices and read back by
// get_quote_package; and a project of 50 packages of 200 lines by 5 priced
// suppliers, listed by list_quote_packages (every row from its full view).
#include <benchmark/benchmark.h>

#include <string>

#include "bench_project.h"

using namespace corvane;

namespace {

// Writes packages with their suppliers, lines and, if asked, prices straight into a new project,
// then times commands on them. Two set-ups are kept for the run: big() for saving and reading one
// large package, many() for listing fifty. Each benchmark takes its set-up by reference, gives up
// if it could not be made, and leaves its loop on the first error answer. The ids in `package`,
// `lines` and `suppliers` are those of the last package made, which is the only one when
// `packages` is 1.
struct BenchQuotes : corvane::bench::BenchProject {
  int32_t package = 0;
  std::vector<int32_t> lines, suppliers;

  BenchQuotes(int packages, int n_lines, int n_suppliers, bool priced) {
    // open runs this before it returns, so the constructor's parameters can be captured by
    // reference. By then `project` is set, which fill needs.
    open([&](Connection& c, const std::string& now) { return fill(c, now, packages, n_lines, n_suppliers, priced); });
  }

  Status fill(Connection& c, const std::string& now, int packages, int n_lines, int n_suppliers, bool priced) {
    CVZ_TRY_STATUS(c.execute(
        "INSERT INTO bills (uuid, project_id, no, name, created_at, updated_at) VALUES (?1, ?2, '1', '1', ?3, ?3)",
        new_ulid(), project, now));
    const int64_t bill = c.last_insert_rowid();
    for (int p = 0; p < packages; ++p) {
      // The names count down: of 50 packages the first made is "Package 50" and the last "Package
      // 1", so the order of names is not the order of insertion.
      CVZ_TRY_STATUS(
          c.execute("INSERT INTO quote_packages (uuid, project_id, name, status, created_at, updated_at) "
                    "VALUES (?1, ?2, ?3, 'open', ?4, ?4)",
                    new_ulid(), project, "Package " + std::to_string(packages - p), now));
      package = static_cast<int32_t>(c.last_insert_rowid());
      // Cleared for each package, because the pricing loop below must pair a line only with
      // suppliers of its own package.
      suppliers.clear();
      for (int s = 0; s < n_suppliers; ++s) {
        CVZ_TRY_STATUS(
            c.execute("INSERT INTO quote_suppliers (package_id, name, discount_pct_s, sort) VALUES (?1, ?2, ?3, ?4)",
                      package, "Supplier " + std::to_string(s + 1), (s % 4) * 12500, s + 1));
        suppliers.push_back(static_cast<int32_t>(c.last_insert_rowid()));
      }
      lines.clear();
      for (int l = 0; l < n_lines; ++l) {
        CVZ_TRY_STATUS(c.execute(
            "INSERT INTO boq_items (uuid, project_id, bill_id, ref, description, unit, qty_s, rate_s, sort, "
            "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, 'Reinforced concrete', 'm3', ?5, ?6, ?7, ?8, ?8)",
            new_ulid(), project, bill, std::to_string(p) + "." + std::to_string(l), (l % 97 + 1) * 10000,
            (l % 113) * 3335 + 5, l, now));
        const int64_t item = c.last_insert_rowid();
        CVZ_TRY_STATUS(
            c.execute("INSERT INTO quote_lines (package_id, item_id, description, unit, qty_s, sort) "
                      "VALUES (?1, ?2, 'Reinforced concrete', 'm3', ?3, ?4)",
                      package, item, (l % 97 + 1) * 10000, l + 1));
        lines.push_back(static_cast<int32_t>(c.last_insert_rowid()));
        if (!priced) continue;
        for (size_t s = 0; s < suppliers.size(); ++s) {
          // Every seventh cell left blank, so lines are plugged too.
          if ((l + static_cast<int>(s)) % 7 == 0) continue;
          CVZ_TRY_STATUS(c.execute("INSERT INTO quote_prices (line_id, supplier_id, rate_s) VALUES (?1, ?2, ?3)",
                                   lines.back(), suppliers[s],
                                   ((l * 31 + static_cast<int>(s) * 17) % 900 + 50) * 10000));
        }
      }
    }
    return {};
  }

  // Gives 0 when the connection, the query or the step fails; the caller sends that on as it is.
  int32_t version() {
    auto conn = workspace_connection(state);
    if (!conn.ok()) return 0;
    auto st = conn.value().get().query("SELECT version FROM projects WHERE id = ?1", project);
    if (!st.ok() || !st->step().ok()) return 0;
    return st->int32(0);
  }
};

// Made without prices, so the first save has every cell to fill.
BenchQuotes& big() { return corvane::bench::kept_for_run<BenchQuotes, 1, 2000, 10, false>(); }

BenchQuotes& many() { return corvane::bench::kept_for_run<BenchQuotes, 50, 200, 5, true>(); }

// SkipWithError does not leave the benchmark's loop by itself, so a caller must break when this
// returns false.
bool ok_or_skip(benchmark::State& bench, const Envelope& e) {
  if (e.kind == Envelope::Kind::Ok) return true;
  bench.SkipWithError(e.value.dump().c_str());
  return false;
}

// One grid save of every price, then the view read back: the window's round trip.
void BM_SetQuotePricesThenView(benchmark::State& bench) {
  BenchQuotes& b = big();
  if (!b.check(bench)) return;
  int round = 0;
  for (auto _ : bench) {
    // Building 20,000 edits and reading the version stay out of the measured time.
    bench.PauseTiming();
    Json edits = Json::array();
    for (size_t l = 0; l < b.lines.size(); ++l) {
      for (size_t s = 0; s < b.suppliers.size(); ++s) {
        edits.push_back({{"lineId", b.lines[l]},
                         {"supplierId", b.suppliers[s]},
                         {"rate", std::to_string((l * 31 + s * 17 + round) % 900 + 50) + ".25"}});
      }
    }
    // The version is read anew each time, so the save carries the number stored after the previous
    // one.
    const JsonIn args = {{"packageId", b.package}, {"version", b.version()}, {"edits", edits}};
    ++round;
    bench.ResumeTiming();
    if (!ok_or_skip(bench, call_command(b.state, "set_quote_prices", args))) break;
    if (!ok_or_skip(bench, call_command(b.state, "get_quote_package", {{"id", b.package}}))) break;
  }
  bench.counters["prices"] = static_cast<double>(b.lines.size() * b.suppliers.size());
}
BENCHMARK(BM_SetQuotePricesThenView)->Unit(benchmark::kMillisecond);

void BM_GetQuotePackage(benchmark::State& bench) {
  // Shares its package with the save benchmark, which is registered first and so has filled in the
  // prices in a full run.
  BenchQuotes& b = big();
  if (!b.check(bench)) return;
  const JsonIn args = {{"id", b.package}};
  for (auto _ : bench) {
    if (!ok_or_skip(bench, call_command(b.state, "get_quote_package", args))) break;
  }
}
BENCHMARK(BM_GetQuotePackage)->Unit(benchmark::kMillisecond);

void BM_ListQuotePackages(benchmark::State& bench) {
  BenchQuotes& b = many();
  if (!b.check(bench)) return;
  const JsonIn args = {{"projectId", b.project}};
  size_t rows = 0;
  for (auto _ : bench) {
    Envelope e = call_command(b.state, "list_quote_packages", args);
    if (!ok_or_skip(bench, e)) break;
    // Kept outside the loop for the counter; it stays 0 if the first answer is an error.
    rows = e.value.size();
  }
  bench.counters["packages"] = static_cast<double>(rows);
}
BENCHMARK(BM_ListQuotePackages)->Unit(benchmark::kMillisecond);

}  // namespace

CORVANE_BENCHMARK_MAIN();
