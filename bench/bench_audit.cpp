// The commercial audit on a project at its largest: the valued BoQ of
// bench_valued_boq.h (20,000 items, 24 applications) with measurement on
// every third item, 40 subcontracts of 300 lines on BoQ items with 36
// certificates each, 500 daywork sheets, 50 provisional sums with
// instructions, and 20 quotation packages. Times run_commercial_audit, and
// the reading back of a run of 5,000 findings and its findings workbook.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "bench_project.h"
#include "bench_valued_boq.h"

using namespace corvane;
using corvane::bench::month_end;

namespace {

// These sizes multiply: 40 x 300 is 12,000 subcontract lines, and with 36 certificates each that
// makes 432,000 certificate quantities, by far the largest table filled here. The packages add 20
// x 100 x 3 = 6,000 prices.
constexpr int kSubcontracts = 40;
constexpr int kScLines = 300;
constexpr int kScCerts = 36;
constexpr int kDayworks = 500;
constexpr int kSums = 50;
constexpr int kPackages = 20;
constexpr int kPackageLines = 100;
constexpr int kSuppliers = 3;
constexpr int kStoredFindings = 5000;

struct BenchAudit : corvane::bench::BenchProject {
  // Ids of the priced items in the order they were made. The later fill steps pick from it by
  // position and take remainders by its size, so it must not be empty.
  std::vector<int64_t> items;
  int32_t stored_project = 0;  // a second project holding one run of kStoredFindings findings
  int32_t stored_run = 0;

  BenchAudit() {
    open([this](Connection& c, const std::string& now) { return fill(c, now); });
  }

  // The BoQ comes first because the other three steps refer to its items. The first step that
  // fails ends the fill, and its error is what open gets.
  Status fill(Connection& c, const std::string& now) {
    CVZ_TRY_STATUS(fill_boq_and_applications(c, now));
    CVZ_TRY_STATUS(fill_subcontracts(c, now));
    CVZ_TRY_STATUS(fill_registers_sums_and_packages(c, now));
    return fill_stored_run(c, now);
  }

  // Measurement approved on every third item, most of it beyond what is applied.
  Status fill_boq_and_applications(Connection& c, const std::string& now) {
    // Handed to fill_valued_boq, which calls it with an item's position and id. An empty Status
    // means success, so two items in three pass without a sheet. Item 3 gets (3 + 1) x 30000 =
    // 120,000.
    auto measure = [&](int index, int64_t item) -> Status {
      if (index % 3 != 0) return {};
      return c.execute(
          "INSERT INTO measurement_sheets (uuid, project_id, no, item_id, qty_s, status, date, created_at, "
          "updated_at) VALUES (?1, ?2, 'S', ?3, ?4, 'approved', '2025-06-01', ?5, ?5)",
          new_ulid(), project, item, (index % 89 + 1) * 30000, now);
    };
    CVZ_TRY_ASSIGN(items, bench::fill_valued_boq(c, project, now, measure));
    return {};
  }

  Status fill_subcontracts(Connection& c, const std::string& now) {
    CVZ_TRY_STATUS(
        c.execute("INSERT INTO subcontractors (uuid, name, created_at, updated_at) VALUES (?1, 'Gulf Steel', ?2, ?2)",
                  new_ulid(), now));
    // One subcontractor holds all 40 subcontracts.
    const auto sub = c.last_insert_rowid();
    for (int s = 0; s < kSubcontracts; ++s) {
      CVZ_TRY_STATUS(
          c.execute("INSERT INTO subcontracts (uuid, project_id, subcontractor_id, ref, created_at, updated_at) "
                    "VALUES (?1, ?2, ?3, ?4, ?5, ?5)",
                    new_ulid(), project, sub, "SC-" + std::to_string(s + 1), now));
      const int64_t sc = c.last_insert_rowid();
      std::vector<int64_t> lines;
      for (int l = 0; l < kScLines; ++l) {
        // Each subcontract takes the next 300 items: the second starts at item 300 and the last
        // ends at 11,999, so with 20,000 items the remainder never wraps and no item is let twice.
        // The added 5 keeps the rate above zero where l % 53 is 0.
        CVZ_TRY_STATUS(c.execute(
            "INSERT INTO subcontract_lines (uuid, subcontract_id, boq_item_id, description, qty_s, rate_s, sort) "
            "VALUES (?1, ?2, ?3, 'Line', ?4, ?5, ?6)",
            new_ulid(), sc, items[(s * kScLines + l) % items.size()], (l % 97 + 10) * 10000, (l % 53) * 1235 + 5,
            l + 1));
        // Kept in line order, so that l means the same line in the certificate loop below, where
        // its quantity is worked out.
        lines.push_back(c.last_insert_rowid());
      }
      for (int k = 0; k < kScCerts; ++k) {
        // The month end is bound once and used twice, as cut-off and as certified date.
        CVZ_TRY_STATUS(c.execute(
            "INSERT INTO sc_certificates (uuid, subcontract_id, no, cutoff, status, certified_date, created_at, "
            "updated_at) VALUES (?1, ?2, ?3, ?4, 'certified', ?4, ?5, ?5)",
            new_ulid(), sc, k + 1, month_end(k), now));
        const int64_t cert = c.last_insert_rowid();
        for (size_t l = 0; l < lines.size(); ++l) {
          CVZ_TRY_STATUS(
              c.execute("INSERT INTO sc_certificate_quantities (cert_id, line_id, qty_cum_s) VALUES (?1, ?2, ?3)", cert,
                        lines[l], static_cast<int64_t>((k + 1) * (l % 7 + 1) * 2500)));
        }
      }
    }
    return {};
  }

  Status fill_registers_sums_and_packages(Connection& c, const std::string& now) {
    for (int d = 0; d < kDayworks; ++d) {
      // Work and total repeat while the date moves: sheets 0 and 200 both read "Sheet work 0" with
      // total 0, but fall in January and March. Every third sheet is unsigned and every second one
      // certified, so sheet 3 is certified without a signature. The texts hold no quotes or
      // backslashes, which lets the JSON be joined by hand.
      const std::string data = R"({"date":"2025-0)" + std::to_string(d % 9 + 1) + R"(-01","work":"Sheet work )" +
                               std::to_string(d % 200) + R"(","total":")" + std::to_string(d % 50 * 100) +
                               R"(","signed":")" + (d % 3 ? "Yes" : "No") + R"("})";
      CVZ_TRY_STATUS(c.execute(
          "INSERT INTO register_rows (uuid, project_id, register, ref, data, status, sort, created_at, updated_at) "
          "VALUES (?1, ?2, 'dayworks', ?3, ?4, ?5, ?6, ?7, ?7)",
          new_ulid(), project, "DW-" + std::to_string(d + 1), data, d % 2 ? "Certified" : "Submitted", d, now));
    }
    CVZ_TRY_STATUS(
        c.execute("INSERT INTO bills (uuid, project_id, no, name, kind, sort, created_at, updated_at) "
                  "VALUES (?1, ?2, 'PS', 'Provisional sums', 'ps', 99, ?3, ?3)",
                  new_ulid(), project, now));
    // Read before the items are inserted, because last_insert_rowid follows the latest insert on
    // the connection.
    const int64_t sums_bill = c.last_insert_rowid();
    std::vector<int64_t> sums;
    for (int p = 0; p < kSums; ++p) {
      CVZ_TRY_STATUS(
          c.execute("INSERT INTO boq_items (uuid, project_id, bill_id, ref, description, qty_s, rate_s, sort, "
                    "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, 'Provisional sum', 10000, ?5, ?6, ?7, ?7)",
                    new_ulid(), project, sums_bill, "PS." + std::to_string(p + 1),
                    static_cast<int64_t>(p + 1) * 10000000, p, now));
      sums.push_back(c.last_insert_rowid());
      // Each sum gets one instruction, whose amount grows with it: 120,000 for the first and
      // 6,000,000 for the fiftieth.
      CVZ_TRY_STATUS(
          c.execute("INSERT INTO ps_instructions (uuid, project_id, item_id, ref, date, amount_c, created_at, "
                    "updated_at) VALUES (?1, ?2, ?3, 'I', '2025-01-15', ?4, ?5, ?5)",
                    new_ulid(), project, sums.back(), static_cast<int64_t>(p + 1) * 120000, now));
    }
    for (int q = 0; q < kPackages; ++q) {
      CVZ_TRY_STATUS(c.execute(
          "INSERT INTO quote_packages (uuid, project_id, name, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?4)",
          new_ulid(), project, "Package " + std::to_string(q + 1), now));
      const int64_t package = c.last_insert_rowid();
      // Suppliers are inserted before the lines, since a price row needs the id of both.
      std::vector<int64_t> suppliers;
      for (int s = 0; s < kSuppliers; ++s) {
        CVZ_TRY_STATUS(c.execute("INSERT INTO quote_suppliers (package_id, name, sort) VALUES (?1, ?2, ?3)", package,
                                 "Supplier " + std::to_string(s + 1), s));
        suppliers.push_back(c.last_insert_rowid());
      }
      for (int l = 0; l < kPackageLines; ++l) {
        const int64_t item = l == 0 ? sums[q % sums.size()] : items[(q * kPackageLines + l) % items.size()];
        CVZ_TRY_STATUS(c.execute("INSERT INTO quote_lines (package_id, item_id, qty_s, sort) VALUES (?1, ?2, ?3, ?4)",
                                 package, item, (l % 40 + 1) * 10000, l));
        const int64_t line = c.last_insert_rowid();
        for (size_t s = 0; s < suppliers.size(); ++s) {
          CVZ_TRY_STATUS(c.execute("INSERT INTO quote_prices (line_id, supplier_id, rate_s) VALUES (?1, ?2, ?3)", line,
                                   suppliers[s], static_cast<int64_t>((l % 31 + 1 + s) * 150000)));
        }
      }
    }
    return {};
  }

  // The run is stored in a project of its own, so that runs made by BM_RunCommercialAudit on the
  // main project can't take its place as the latest. The new project copies its eps_node_id from
  // the main one.
  Status fill_stored_run(Connection& c, const std::string& now) {
    CVZ_TRY_STATUS(
        c.execute("INSERT INTO projects (uuid, eps_node_id, code, name, created_at, updated_at) "
                  "SELECT ?1, eps_node_id, 'R', 'R', ?2, ?2 FROM projects WHERE id = ?3",
                  new_ulid(), now, project));
    stored_project = static_cast<int32_t>(c.last_insert_rowid());
    CVZ_TRY_STATUS(c.execute("INSERT INTO audit_runs (project_id, cutoff, created_at) VALUES (?1, '2025-12-31', ?2)",
                             stored_project, now));
    const int64_t run = c.last_insert_rowid();
    stored_run = static_cast<int32_t>(run);
    static constexpr const char* kAreas[] = {"revenue", "final_account", "subcontract", "ps", "dayworks"};
    static constexpr const char* kSeverities[] = {"high", "medium", "low", "info"};
    // Five areas and four severities share no factor, so 20 findings in a row cover every pair and
    // 5,000 give each pair 250. Odd findings name an item and even ones store NULL. The index goes
    // up to 4,999, so items must hold at least kStoredFindings ids. info_only is set just where
    // the severity is "info".
    for (int f = 0; f < kStoredFindings; ++f) {
      CVZ_TRY_STATUS(c.execute(
          "INSERT INTO audit_findings (run_id, audit, severity, item_id, amount_at_risk_c, info_only, text, fix) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 'Check the measurement; recover any over-payment.')",
          run, kAreas[f % 5], kSeverities[f % 4], f % 2 ? std::optional<int64_t>(items[f]) : std::nullopt,
          static_cast<int64_t>(f % 997) * 12345, f % 4 == 3,
          "SC-" + std::to_string(f % 40 + 1) +
              " certificate 36: 120 certified against a subcontract quantity of 100."));
    }
    return {};
  }
};

BenchAudit& data() { return corvane::bench::kept_for_run<BenchAudit>(); }

// The number of passes is fixed at three below, in place of letting the library repeat the command
// until its time is steady.
void BM_RunCommercialAudit(benchmark::State& bench) {
  corvane::bench::run_command(bench, data(), "run_commercial_audit",
                              {{"projectId", data().project}, {"cutoff", "2025-12-31"}});
}
BENCHMARK(BM_RunCommercialAudit)->Unit(benchmark::kMillisecond)->Iterations(3);

// Asked by project, not by run: the stored project holds a single run, so the answer is the one
// with 5,000 findings.
void BM_LatestAuditOf5000Findings(benchmark::State& bench) {
  corvane::bench::run_command(bench, data(), "latest_commercial_audit", {{"projectId", data().stored_project}});
}
BENCHMARK(BM_LatestAuditOf5000Findings)->Unit(benchmark::kMillisecond);

void BM_FindingsWorkbookOf5000Findings(benchmark::State& bench) {
  corvane::bench::run_command(bench, data(), "export_commercial_audit",
                              {{"runId", data().stored_run},
                               {"format", "xlsx"},
                               {"lang", "en"},
                               {"path", (data().dir / "findings.xlsx").string()}});
}
BENCHMARK(BM_FindingsWorkbookOf5000Findings)->Unit(benchmark::kMillisecond);

}  // namespace

CORVANE_BENCHMARK_MAIN();
