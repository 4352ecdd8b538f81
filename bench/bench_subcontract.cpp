// Subcontracts at their largest: 40 subcontracts of 300 lines, each with 36
// certificates holding a quantity for every line, and payments. Times the
// detail and the list through the dispatcher, and the certificate valuation
// of one subcontract against a plain read of the same quantity rows; then one
// certificate's view, its quantities for every line, and a payment whose save
// re-derives all 36 certificates.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "app/app_state.h"
#include "app/workspace.h"
#include "bench_project.h"
#include "commands/dispatch.h"
#include "repo/subcontract/valuation.h"
#include "util/clock.h"
#include "util/ulid.h"

namespace fs = std::filesystem;
using namespace corvane;

namespace {

constexpr int kSubcontracts = 40;
constexpr int kLines = 300;
// Together the three counts give 1,440 certificates and 432,000 quantity rows (40 x 300 x 36). The
// valuation of one subcontract covers 10,800 of them.
constexpr int kCerts = 36;

// The ids are picked up while the rows are inserted, so the benchmarks need no search for their
// subjects. Zero means not set.
struct BenchSc : bench::BenchProject {
  int32_t first_sc = 0;
  int32_t last_cert = 0;      // the 36th certificate of the first subcontract
  int32_t open_cert = 0;      // the 36th of the second, left submitted
  int32_t first_payment = 0;  // an interim payment of the first subcontract

  BenchSc() {
    open([this](Connection& c, const std::string& now) { return fill(c, now); });
  }

  // Inserts parents before children, because each child needs the rowid its parent was just given.
  // The first statement that fails ends the fill with its status.
  Status fill(Connection& c, const std::string& now) {
    CVZ_TRY_STATUS(
        c.execute("INSERT INTO subcontractors (uuid, name, created_at, updated_at) VALUES (?1, 'Gulf Steel', ?2, ?2)",
                  new_ulid(), now));
    // One subcontractor serves all 40 subcontracts.
    const auto sub = c.last_insert_rowid();
    for (int s = 0; s < kSubcontracts; ++s) {
      CVZ_TRY_STATUS(c.execute(
          "INSERT INTO subcontracts (uuid, project_id, subcontractor_id, ref, retention_pct_s, retention_limit_pct_s, "
          "recovery_pct_s, vat_pct_s, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, 100000, 50000, 100000, 150000, "
          "?5, ?5)",
          new_ulid(), project, sub, "SC-" + std::to_string(s + 1), now));
      const int64_t sc = c.last_insert_rowid();
      // Only the first pass finds zero here, so later subcontracts leave the id alone.
      if (!first_sc) first_sc = static_cast<int32_t>(sc);
      std::vector<int64_t> lines;
      for (int l = 0; l < kLines; ++l) {
        // Quantities run from 100,000 to 1,060,000 and rates from 5 to 64,225. The cycles of 97
        // and 53 are coprime and longer together than 300 lines, so no two lines of a subcontract
        // share both values.
        CVZ_TRY_STATUS(
            c.execute("INSERT INTO subcontract_lines (uuid, subcontract_id, description, qty_s, rate_s, sort) "
                      "VALUES (?1, ?2, 'Line', ?3, ?4, ?5)",
                      new_ulid(), sc, (l % 97 + 10) * 10000, (l % 53) * 1235 + 5, l + 1));
        // Kept in insertion order, so that index `l` in the certificate loop below means the same
        // line.
        lines.push_back(c.last_insert_rowid());
      }
      // The advance belongs to no certificate, so `cert_id` is left out and stays null, unlike in
      // the interim payments below.
      CVZ_TRY_STATUS(
          c.execute("INSERT INTO sc_payments (uuid, subcontract_id, type, date, amount_c, created_at) "
                    "VALUES (?1, ?2, 'advance', '2024-01-05', 10000000, ?3)",
                    new_ulid(), sc, now));
      for (int k = 0; k < kCerts; ++k) {
        // The 28th exists in every month, so no month length is needed. `k` = 0 gives 2024-01-28,
        // 8 gives 2024-09-28, 9 gives 2024-10-28 without the padding zero, 12 gives 2025-01-28 and
        // 35 gives 2026-12-28.
        const std::string cutoff =
            std::to_string(2024 + k / 12) + "-" + (k % 12 < 9 ? "0" : "") + std::to_string(k % 12 + 1) + "-28";
        CVZ_TRY_STATUS(c.execute(
            "INSERT INTO sc_certificates (uuid, subcontract_id, no, cutoff, status, certified_date, ded_c, created_at, "
            "updated_at) VALUES (?1, ?2, ?3, ?4, 'certified', ?4, 1000, ?5, ?5)",
            new_ulid(), sc, k + 1, cutoff, now));
        // Taken at once, since the quantity and payment inserts that follow change the last rowid.
        const int64_t cert = c.last_insert_rowid();
        if (s == 0 && k == kCerts - 1) last_cert = static_cast<int32_t>(cert);
        // Certificates are inserted as certified, and this single one is then put back to
        // submitted for BM_SetScCertQuantities to edit. It sits in the second subcontract, so
        // those edits leave the first one, which the other benchmarks read, as it was filled.
        if (s == 1 && k == kCerts - 1) {
          open_cert = static_cast<int32_t>(cert);
          CVZ_TRY_STATUS(c.execute("UPDATE sc_certificates SET status = 'submitted' WHERE id = ?1", cert));
        }
        for (size_t l = 0; l < lines.size(); ++l) {
          CVZ_TRY_STATUS(
              c.execute("INSERT INTO sc_certificate_quantities (cert_id, line_id, qty_cum_s) VALUES (?1, ?2, ?3)", cert,
                        lines[l], static_cast<int64_t>((k + 1) * (l % 7 + 1) * 2500)));
        }
        CVZ_TRY_STATUS(
            c.execute("INSERT INTO sc_payments (uuid, subcontract_id, type, date, amount_c, cert_id, created_at) "
                      "VALUES (?1, ?2, 'interim', ?3, 500000, ?4, ?5)",
                      new_ulid(), sc, cutoff, cert, now));
        // Must directly follow the payment insert, as it reads the last rowid.
        if (s == 0 && k == 0) first_payment = static_cast<int32_t>(c.last_insert_rowid());
      }
    }
    return {};
  }
};

BenchSc& data() { return corvane::bench::kept_for_run<BenchSc>(); }

// Turning the reply into text is part of the measured time, so a large reply counts against the
// command as it would for a caller.
void run_command(benchmark::State& bench, const char* name, const JsonIn& args) {
  for (auto _ : bench) {
    Envelope e = call_command(data().state, name, args);
    if (e.kind != Envelope::Kind::Ok) bench.SkipWithError(e.value.dump().c_str());
    benchmark::DoNotOptimize(e.to_json().dump().size());
  }
}

void BM_GetSubcontract(benchmark::State& bench) {
  // The fixture is first asked for here, outside the timed loop, so filling it does not count.
  if (!data().check(bench)) return;
  run_command(bench, "get_subcontract", {{"id", data().first_sc}});
}
BENCHMARK(BM_GetSubcontract)->Unit(benchmark::kMillisecond);

void BM_ListSubcontracts(benchmark::State& bench) {
  if (!data().check(bench)) return;
  run_command(bench, "list_subcontracts", {{"projectId", data().project}});
}
BENCHMARK(BM_ListSubcontracts)->Unit(benchmark::kMillisecond);

// The quantity rows of one subcontract's certificates read with no work on them.
void plain_read(Connection& c, int32_t sc) {
  // The join, the filter on deleted certificates and the order by number fetch the quantity rows
  // in certificate order, as a baseline of reading alone.
  auto st = c.query(
      "SELECT q.line_id, q.qty_cum_s FROM sc_certificates k JOIN sc_certificate_quantities q ON q.cert_id = k.id "
      "WHERE k.subcontract_id = ?1 AND k.deleted_at IS NULL ORDER BY k.no",
      sc);
  // Adding up both columns makes the loop really fetch them, and DoNotOptimize keeps the otherwise
  // unused sum from being removed.
  int64_t sum = 0;
  while (st->step().value()) sum += st->int64(0) + st->int64(1);
  benchmark::DoNotOptimize(sum);
}

// Both halves use the same connection and alternate within an iteration, so a slow spell of the
// machine touches both. The library's own time covers the two together; only the counter tells
// them apart.
void BM_ValuationAgainstPlainRead(benchmark::State& bench) {
  if (!data().check(bench)) return;
  auto conn = workspace_connection(data().state);
  Connection& c = conn.value().get();
  double value_s = 0;
  double plain_s = 0;
  using clock = std::chrono::steady_clock;
  for (auto _ : bench) {
    auto t0 = clock::now();
    // Loading the inputs counts as part of the valuation, since the plain read also pays for
    // fetching its rows.
    auto in = load_sc_valuation_inputs(c, data().first_sc);
    auto values = value_sc_certificates(c, in.value());
    benchmark::DoNotOptimize(values.value().size());
    auto t1 = clock::now();
    plain_read(c, data().first_sc);
    auto t2 = clock::now();
    value_s += std::chrono::duration<double>(t1 - t0).count();
    plain_s += std::chrono::duration<double>(t2 - t1).count();
  }
  // A ratio of the totals, not a mean of ratios: 0.6 s of valuation against 0.2 s of reading gives
  // 3. Zero stands for a read too short to measure.
  bench.counters["ratio"] = plain_s > 0 ? value_s / plain_s : 0;
}
BENCHMARK(BM_ValuationAgainstPlainRead)->Unit(benchmark::kMillisecond);

int32_t project_version() {
  auto conn = workspace_connection(data().state);
  auto st = conn.value().get().query("SELECT version FROM projects WHERE id = ?1", data().project);
  (void)st->step();
  return st->int32(0);
}

// A write quoting the version it reads outside the timing.
void run_write(benchmark::State& bench, const char* name, JsonIn args) {
  // The version is fetched on each pass because a save may raise it, and a number read once before
  // the loop would then be out of date. `args` is a copy, so setting the field does not reach the
  // caller.
  for (auto _ : bench) {
    bench.PauseTiming();
    args["version"] = project_version();
    bench.ResumeTiming();
    Envelope e = call_command(data().state, name, args);
    if (e.kind != Envelope::Kind::Ok) bench.SkipWithError(e.value.dump().c_str());
  }
}

// The last certificate has 35 earlier ones behind it, the longest history in this data.
void BM_GetScCert(benchmark::State& bench) {
  if (!data().check(bench)) return;
  run_command(bench, "get_sc_cert", {{"id", data().last_cert}});
}
BENCHMARK(BM_GetScCert)->Unit(benchmark::kMillisecond);

// One edit for each of the 300 lines. `++n % 90` gives "1.5" for the first line, "89.5" for the
// 89th, "0.5" for the 90th and "30.5" for the last. Later iterations send the same quantities
// again.
void BM_SetScCertQuantities(benchmark::State& bench) {
  if (!data().check(bench)) return;
  JsonIn edits = JsonIn::array();
  {
    // The inner block ends the statement and gives up the connection before the timed writes
    // begin.
    auto conn = workspace_connection(data().state);
    auto st = conn.value().get().query(
        "SELECT id FROM subcontract_lines WHERE subcontract_id = (SELECT subcontract_id FROM sc_certificates "
        "WHERE id = ?1) ORDER BY sort",
        data().open_cert);
    int n = 0;
    while (st->step().value()) edits.push_back({{"lineId", st->int32(0)}, {"qtyCum", std::to_string(++n % 90) + ".5"}});
  }
  run_write(bench, "set_sc_cert_quantities", {{"id", data().open_cert}, {"edits", edits}});
}
BENCHMARK(BM_SetScCertQuantities)->Unit(benchmark::kMillisecond);

void BM_SaveScPayment(benchmark::State& bench) {
  if (!data().check(bench)) return;
  // The id names a payment that exists, so this is an edit and adds no row. Type and date repeat
  // what the fill stored, and `certId` is filled in below.
  JsonIn payment = {{"id", data().first_payment}, {"type", "interim"}, {"date", "2024-01-28"},
                    {"amount", "5000"},           {"ref", ""},         {"certId", nullptr}};
  {
    auto conn = workspace_connection(data().state);
    auto st = conn.value().get().query("SELECT cert_id FROM sc_payments WHERE id = ?1", data().first_payment);
    (void)st->step();
    // The payment keeps its link to the first certificate of the subcontract, so all the later
    // ones follow it.
    payment["certId"] = st->int32(0);
  }
  run_write(bench, "save_sc_payment", {{"subcontractId", data().first_sc}, {"payment", payment}});
}
BENCHMARK(BM_SaveScPayment)->Unit(benchmark::kMillisecond);

}  // namespace

CORVANE_BENCHMARK_MAIN();
