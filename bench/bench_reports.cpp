// The BoQ report of a 20,000-item project (20 bills of 1,000 items, every
// tenth a summary heading) and of 100,000 items: build_report from end to
// end beside load_boq on the same project (the view the report is made of),
// the report workbook written from the composed document, and its PDF (about
// 640 A4 landscape pages at 20,000 items) typeset by four worker processes.
// Aims: build_report boq under 300 ms and its PDF under 12 s at 20,000 items,
// with no worker over 250 MB.
// Then the change and subcontract documents: vo_detail on 500 variations of
// 10 lines, sc_statements on 100 subcontracts of 12 certificates each, and
// final_account on the 20,000-item BoQ with 24 certified applications; aim
// under 300 ms per document. Beside them, build_report of the commitments
// register at 5,000 rows, the notices log at 2,000 notices and the cash flow
// over 120 months, each aiming under 300 ms.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "bench_project.h"
#include "export/report_pdf.h"
#include "export/report_workbook.h"
#include "repo/reports/reads.h"

using namespace corvane;

namespace {

// Bills of 1,000 items each, every tenth a summary heading over the nine
// after it; the ids of the items that are not headings go into `items`.
Status add_bills(Connection& c, int32_t project, const std::string& now, int bills,
                 std::vector<int64_t>* items = nullptr) {
  // `sort` counts from 0 while the bill's number counts from 1, so bill 20 has sort 19. fill_boq
  // picks bills by `sort` and depends on this.
  for (int b = 0; b < bills; ++b) {
    CVZ_TRY_STATUS(
        c.execute("INSERT INTO bills (uuid, project_id, no, name, sort, created_at, updated_at) VALUES (?1, ?2, ?3, "
                  "'Bill', ?4, ?5, ?5)",
                  new_ulid(), project, std::to_string(b + 1), b, now));
    const int64_t bill = c.last_insert_rowid();
    // Starts empty in each bill, so no item hangs under a heading of another bill. Row 0 is always
    // a heading, so it is set before the first item needs it.
    std::optional<int64_t> heading;
    for (int i = 0; i < 1000; ++i) {
      const bool summary = i % 10 == 0;
      // A heading has no parent; the nine rows after it point to it. In the second bill, row 11
      // has ref "2.12", quantity 120000 and rate 135800, and its parent is "2.11".
      CVZ_TRY_STATUS(
          c.execute("INSERT INTO boq_items (uuid, project_id, bill_id, parent_id, ref, description, unit, qty_s, "
                    "rate_s, sort, is_summary, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, "
                    "'Reinforced concrete in foundations', 'm3', ?6, ?7, ?8, ?9, ?10, ?10)",
                    new_ulid(), project, bill, summary ? std::nullopt : heading,
                    std::to_string(b + 1) + "." + std::to_string(i + 1), (i % 89 + 1) * 10000, (i % 97) * 12345 + 5, i,
                    summary, now));
      // The row id must be read before the next insert replaces it. A bill yields 100 headings and
      // 900 item ids, in the order of the rows.
      if (summary)
        heading = c.last_insert_rowid();
      else if (items)
        items->push_back(c.last_insert_rowid());
    }
  }
  return {};
}

// Fills a project with `Items` rows and composes its BoQ report once, for the benchmarks that only
// write the document out. Each value of `Items` is a type of its own and so gets its own kept
// workspace.
template <int Items>
struct BenchBoq : corvane::bench::BenchProject {
  // Set only when the whole set-up succeeded; the benchmarks call check before they dereference
  // it.
  std::optional<ReportDoc> doc;

  BenchBoq() {
    open([this](Connection& c, const std::string& now) { return fill(c, now); });
    // Must follow open, since it does nothing unless `ready` is set. It clears `ready` again when
    // there is no session, and compose_report needs one.
    load_admin_session();
    if (!ready) return;
    auto conn = workspace_connection(state);
    auto d = compose_report(conn.value().get(), session, project, "boq", ReportParams{});
    if (!d.ok()) {
      // open had already set this to true. Without the reset, check would pass and the benchmarks
      // would dereference an empty `doc`.
      ready = false;
      error = d.error().message;
      return;
    }
    doc = std::move(d.value());
  }

  // The division drops any remainder, so `Items` has to be a multiple of 1,000 to give the number
  // of rows it names: 20000 makes 20 bills.
  Status fill(Connection& c, const std::string& now) { return add_bills(c, project, now, Items / 1000); }
};

template <int Items>
BenchBoq<Items>& data() {
  return corvane::bench::kept_for_run<BenchBoq<Items>>();
}

using corvane::bench::run_command;

template <int Items>
void BM_LoadBoq(benchmark::State& bench) {
  run_command(bench, data<Items>(), "load_boq", {{"projectId", data<Items>().project}});
}
BENCHMARK(BM_LoadBoq<20000>)->Unit(benchmark::kMillisecond);
// The first use of this size makes a second workspace; the smaller one stays open beside it until
// the program ends.
BENCHMARK(BM_LoadBoq<100000>)->Unit(benchmark::kMillisecond);

template <int Items>
void BM_BuildReportBoq(benchmark::State& bench) {
  // Goes through the command, so each iteration composes the report anew from the database, unlike
  // the workbook and PDF benchmarks, which reuse `doc`.
  run_command(bench, data<Items>(), "build_report",
              {{"projectId", data<Items>().project}, {"key", "boq"}, {"params", JsonIn::object()}});
}
BENCHMARK(BM_BuildReportBoq<20000>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildReportBoq<100000>)->Unit(benchmark::kMillisecond);

void BM_WriteReportWorkbook(benchmark::State& bench) {
  if (!data<20000>().check(bench)) return;
  // Inside the workspace's folder, so the file goes when the set-up is removed. Each iteration
  // writes to the same path.
  const auto path = data<20000>().dir / "boq.xlsx";
  for (auto _ : bench) {
    Status st = write_report_workbook(*data<20000>().doc, path);
    if (!st.ok()) {
      bench.SkipWithError(st.error().message.c_str());
      break;
    }
  }
}
BENCHMARK(BM_WriteReportWorkbook)->Unit(benchmark::kMillisecond);

template <int Items>
void BM_RenderBoqPdf(benchmark::State& bench) {
  if (!data<Items>().check(bench)) return;
  for (auto _ : bench) {
    // Only the typesetting is timed; the document was composed when the set-up was made.
    auto pdf = render_report_pdf(*data<Items>().doc, default_page_setup());
    if (!pdf.ok()) {
      bench.SkipWithError(pdf.error().message.c_str());
      break;
    }
    benchmark::DoNotOptimize(pdf.value().size());
  }
  // The largest resident size any worker process reached.
  rusage children{};
  // Counts only child processes that have ended and been waited for, and gives the largest one,
  // not their sum. The figure never falls during the program, so a later benchmark reports at
  // least what an earlier one did. Linux gives it in kilobytes: 256000 becomes 250.
  getrusage(RUSAGE_CHILDREN, &children);
  bench.counters["worker_peak_MB"] = static_cast<double>(children.ru_maxrss) / 1024.0;
}
// One render for each run, with no repeats to reach the library's minimum time, as a single one
// may take seconds.
BENCHMARK(BM_RenderBoqPdf<20000>)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RenderBoqPdf<100000>)->Unit(benchmark::kMillisecond)->Iterations(1);

// The 28th of the n-th month from January 2024 (n from 0).
std::string month_day(int n) {
  // Months 1 to 9 get a leading zero, so the dates sort as text: 8 gives "2024-09-28", 9 gives
  // "2024-10-28" and 23 gives "2025-12-28". Day 28 exists in every month.
  return std::to_string(2024 + n / 12) + "-" + (n % 12 < 9 ? "0" : "") + std::to_string(n % 12 + 1) + "-28";
}

// One project holds the rows for all three documents, so each is built beside the data of the
// others. No session is loaded here, because the benchmarks go through commands on the `state`
// that open signed in.
struct BenchChangeDocs : corvane::bench::BenchProject {
  BenchChangeDocs() {
    open([this](Connection& c, const std::string& now) { return fill(c, now); });
  }

  Status fill(Connection& c, const std::string& now) {
    CVZ_TRY_STATUS(c.execute("INSERT INTO contracts (project_id, type) VALUES (?1, 'remeasured')", project));
    CVZ_TRY_STATUS(c.execute("INSERT INTO project_settings (project_id) VALUES (?1)", project));
    CVZ_TRY_STATUS(fill_boq(c, now));
    CVZ_TRY_STATUS(fill_variations(c, now));
    return fill_subcontracts(c, now);
  }

  // 20 bills of 1,000 items (every tenth a heading), the last bill of sums;
  // 24 applications, all certified.
  Status fill_boq(Connection& c, const std::string& now) {
    constexpr int kApplications = 24;
    int64_t periods[kApplications];
    for (int p = 0; p < kApplications; ++p) {
      // The cutoff, submission and certification of an application share one date. The ids are
      // kept in `periods` for the quantities below.
      CVZ_TRY_STATUS(
          c.execute("INSERT INTO periods (uuid, project_id, no, cutoff, status, submitted_at, certified_at, "
                    "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, 'certified', ?4, ?4, ?5, ?5)",
                    new_ulid(), project, p + 1, month_day(p), now));
      periods[p] = c.last_insert_rowid();
    }
    std::vector<int64_t> items;
    // `items` receives the 18,000 rows that are not headings, so no heading is ever claimed.
    CVZ_TRY_STATUS(add_bills(c, project, now, 20, &items));
    // Sort 19 is the last of the 20 bills. The next update takes sorts 1, 5, 9, 13 and 17, so no
    // bill gets both changes.
    CVZ_TRY_STATUS(c.execute("UPDATE bills SET kind = 'ps' WHERE project_id = ?1 AND sort = 19", project));
    CVZ_TRY_STATUS(c.execute("UPDATE bills SET pay = 'lumpsum' WHERE project_id = ?1 AND sort % 4 = 1", project));
    // As the valuation benchmark: every item claimed so far stays claimed,
    // 200 more each time.
    for (int p = 0; p < kApplications; ++p) {
      // The first application claims 200 items and the last 4,800, which reach into the sixth
      // bill; together they make 60,000 rows. The minimum keeps the index inside `items` if the
      // counts are changed.
      const std::size_t upto = std::min(items.size(), static_cast<std::size_t>(200 * (p + 1)));
      for (std::size_t k = 0; k < upto; ++k) {
        // Submitted and approved quantities are equal and grow with each application: item 10 has
        // 4001 in the first and 96001 in the last. The added 1 keeps every 89th item from being
        // zero.
        CVZ_TRY_STATUS(c.execute(
            "INSERT INTO period_quantities (period_id, boq_item_id, sub_qty_s, appr_qty_s) VALUES (?1, ?2, ?3, ?3)",
            periods[p], items[k], static_cast<int64_t>(k % 89) * 400 * (p + 1) + 1));
      }
    }
    // Each entry holds the register, the status and the row's data in that order; the insert below
    // takes them as 0, 2, 1.
    static constexpr const char* kRegisters[][3] = {{"claims", "Agreed", R"({"agreed":"1000"})"},
                                                    {"dayworks", "Certified", R"({"labour":"500"})"},
                                                    {"contra", "Deducted", R"({"amount":"250"})"}};
    // The three registers take turns, which gives each of them 100 rows; R-4 is a daywork.
    for (int r = 0; r < 300; ++r) {
      const auto& reg = kRegisters[r % 3];
      CVZ_TRY_STATUS(
          c.execute("INSERT INTO register_rows (uuid, project_id, register, ref, data, status, created_at, updated_at) "
                    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7)",
                    new_ulid(), project, reg[0], "R-" + std::to_string(r), reg[2], reg[1], now));
    }
    return {};
  }

  Status fill_variations(Connection& c, const std::string& now) {
    static constexpr const char* kStatuses[] = {"draft", "pending", "approved", "rejected"};
    for (int v = 0; v < 500; ++v) {
      // Each status gets 125 variations, and the dates run through the same 24 months as the
      // applications. VO-1002, for example, is approved and dated 2024-03-28.
      CVZ_TRY_STATUS(
          c.execute("INSERT INTO variations (uuid, project_id, ref, title, date, status, created_at, updated_at) "
                    "VALUES (?1, ?2, ?3, 'Additional works to the east wing', ?4, ?5, ?6, ?6)",
                    new_ulid(), project, "VO-" + std::to_string(1000 + v), month_day(v % 24), kStatuses[v % 4], now));
      const int64_t variation = c.last_insert_rowid();
      for (int l = 0; l < 10; ++l) {
        // Within a variation the quantity rises from 12500 to 125000 while the rate stays the
        // same; the rate changes from one variation to the next and repeats after 50.
        CVZ_TRY_STATUS(
            c.execute("INSERT INTO variation_items (uuid, variation_id, description, unit, qty_s, rate_s, mode, sort) "
                      "VALUES (?1, ?2, 'Blockwork partition', 'm2', ?3, ?4, 'add', ?5)",
                      new_ulid(), variation, (l + 1) * 12500, (v % 50 + 1) * 1000000, l));
      }
    }
    return {};
  }

  // 100 subcontracts of 10 lines, each with 12 certificates (the last a draft).
  Status fill_subcontracts(Connection& c, const std::string& now) {
    for (int s = 0; s < 100; ++s) {
      // Each subcontract gets a subcontractor of its own, so none of them has two.
      CVZ_TRY_STATUS(
          c.execute("INSERT INTO subcontractors (uuid, name, created_at, updated_at) VALUES (?1, ?2, ?3, ?3)",
                    new_ulid(), "Subcontractor " + std::to_string(s), now));
      const int64_t sub = c.last_insert_rowid();
      CVZ_TRY_STATUS(c.execute(
          "INSERT INTO subcontracts (uuid, project_id, subcontractor_id, ref, package, value_c, retention_pct_s, "
          "retention_limit_pct_s, recovery_pct_s, vat_pct_s, pay_days, status, created_at, updated_at) "
          "VALUES (?1, ?2, ?3, ?4, 'Finishes', 50000000, 100000, 50000, 0, 150000, 30, 'active', ?5, ?5)",
          new_ulid(), project, sub, "SC-" + std::to_string(100 + s), now));
      const int64_t sc = c.last_insert_rowid();
      // The line ids are kept because every certificate below needs a quantity for each of the ten
      // lines.
      int64_t lines[10];
      for (int l = 0; l < 10; ++l) {
        CVZ_TRY_STATUS(c.execute(
            "INSERT INTO subcontract_lines (uuid, subcontract_id, sub_item_code, description, qty_s, rate_s, sort) "
            "VALUES (?1, ?2, '', 'Ceiling tiles', 1000000, 5000000, ?3)",
            new_ulid(), sc, l));
        lines[l] = c.last_insert_rowid();
      }
      for (int k = 0; k < 12; ++k) {
        // The status and the certified date test the same limit and must change together:
        // certificates 1 to 11 are certified on their cutoff date, and the twelfth is a draft with
        // no date.
        CVZ_TRY_STATUS(c.execute(
            "INSERT INTO sc_certificates (uuid, subcontract_id, no, cutoff, status, mos_c, ded_c, certified_date, "
            "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, 0, 0, ?6, ?7, ?7)",
            new_ulid(), sc, k + 1, month_day(k), k < 11 ? "certified" : "draft",
            k < 11 ? std::optional<std::string>(month_day(k)) : std::nullopt, now));
        const int64_t cert = c.last_insert_rowid();
        for (int l = 0; l < 10; ++l) {
          // Quantities are cumulative, rising by 80000 a certificate. The last certified one
          // reaches 880000 and the draft 960000, still under the line's 1000000.
          CVZ_TRY_STATUS(
              c.execute("INSERT INTO sc_certificate_quantities (cert_id, line_id, qty_cum_s) VALUES (?1, ?2, ?3)", cert,
                        lines[l], (k + 1) * 80000));
        }
      }
    }
    return {};
  }
};

// 5,000 commitments, 2,000 notices and one bill spread over 120 months.
struct BenchRegisters : corvane::bench::BenchProject {
  BenchRegisters() {
    open([this](Connection& c, const std::string& now) { return fill(c, now); });
    load_admin_session();
  }

  Status fill(Connection& c, const std::string& now) {
    // Prepared once and used for all 5,000 rows. Each turn binds, runs and resets, as SQLite
    // refuses new values on a statement that has run and not been reset.
    CVZ_TRY_ASSIGN(Statement row, c.prepare("INSERT INTO register_rows (uuid, project_id, register, ref, data, status, "
                                            "sort, created_at, updated_at) VALUES (?1, ?2, 'commitments', ?3, ?4, "
                                            "'Open', ?5, ?6, ?6)"));
    for (int i = 0; i < 5000; ++i) {
      // The amounts are JSON strings, not numbers. Row 0 has 10000.25 committed, 4000 invoiced and
      // 3000 paid, and in every row paid is below invoiced and invoiced below committed. The 40
      // supplier names have 125 rows each.
      const std::string data = R"({"party":"Supplier )" + std::to_string(i % 40) +
                               R"(","description":"Ready-mix concrete","cost_code":"materials","order_date":)"
                               R"("2026-01-15","committed":")" +
                               std::to_string(10000 + i) + R"(.25","invoiced":")" + std::to_string(4000 + i) +
                               R"(","paid":"3000"})";
      row.bind_all(new_ulid(), project, "PO-" + std::to_string(i + 1), data, i, now);
      CVZ_TRY_STATUS(row.run());
      row.reset();
    }
    CVZ_TRY_ASSIGN(Statement notice,
                   c.prepare("INSERT INTO notices (uuid, project_id, no, type, clause, date, event_date, recipient, "
                             "subject, status, created_at, updated_at) VALUES (?1, ?2, ?3, 'claim', '20.1', "
                             "'2026-02-01', '2026-01-20', 'The Engineer', 'Delay to access', ?4, ?5, ?5)"));
    for (int i = 0; i < 2000; ++i) {
      char no[16];
      // Padded to five digits, so the numbers sort as text from "N-00001" to "N-02000".
      std::snprintf(no, sizeof no, "N-%05d", i + 1);
      // Every third notice, from the first on, is a draft: 667 drafts and 1,333 sent.
      notice.bind_all(new_ulid(), project, std::string(no), std::string(i % 3 ? "sent" : "draft"), now);
      CVZ_TRY_STATUS(notice.run());
      notice.reset();
    }
    // The cash flow reads the project's payment terms and contract.
    CVZ_TRY_STATUS(c.execute("INSERT INTO project_settings (project_id, vat_pct_s) VALUES (?1, 150000)", project));
    CVZ_TRY_STATUS(c.execute("INSERT INTO contracts (project_id) VALUES (?1)", project));
    CVZ_TRY_STATUS(c.execute(
        "INSERT INTO bills (uuid, project_id, no, name, sort, created_at, updated_at) VALUES (?1, ?2, '1', 'Bill', 0, "
        "?3, ?3)",
        new_ulid(), project, now));
    const int64_t bill = c.last_insert_rowid();
    // The bill's only item, so the whole amount spread over the months comes from this one row.
    CVZ_TRY_STATUS(c.execute(
        "INSERT INTO boq_items (uuid, project_id, bill_id, ref, description, unit, qty_s, rate_s, sort, created_at, "
        "updated_at) VALUES (?1, ?2, ?3, '1.1', 'Item', 'm', 10000, 1200000000, 0, ?4, ?4)",
        new_ulid(), project, bill, now));
    CVZ_TRY_ASSIGN(Statement month, c.prepare("INSERT INTO time_distribution (project_id, bill_id, month, pct_s, "
                                              "source) VALUES (?1, ?2, ?3, ?4, 'shape')"));
    // 100 % over 120 months from January 2026: 8,333 ten-thousandths a month, the rest in the last.
    for (int m = 0; m < 120; ++m) {
      char key[8];
      // "2026-01" and its ending zero fill the eight bytes exactly. The last key is "2035-12".
      std::snprintf(key, sizeof key, "%04d-%02d", 2026 + m / 12, m % 12 + 1);
      // 119 months of 8333 make 991627, so the last takes 8373 and the total is exactly 1000000.
      month.bind_all(project, bill, std::string(key), int64_t{m + 1 < 120 ? 8333 : 1000000 - 8333 * 119});
      CVZ_TRY_STATUS(month.run());
      month.reset();
    }
    return {};
  }
};

BenchChangeDocs& change_docs() { return corvane::bench::kept_for_run<BenchChangeDocs>(); }

void BM_BuildReport(benchmark::State& bench, const char* key) {
  // `params` is sent as an empty object, so the command is given no choices for the report.
  run_command(bench, change_docs(), "build_report",
              {{"projectId", change_docs().project}, {"key", key}, {"params", JsonIn::object()}});
}
BENCHMARK_CAPTURE(BM_BuildReport, vo_detail, "vo_detail")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BuildReport, sc_statements, "sc_statements")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BuildReport, final_account, "final_account")->Unit(benchmark::kMillisecond);
// The first of the three captures to run makes the set-up before its timed loop; the others reuse
// it.
void BM_BuildRegisterAndScheduleReport(benchmark::State& bench, const char* key) {
  auto& b = corvane::bench::kept_for_run<BenchRegisters>();
  run_command(bench, b, "build_report", {{"projectId", b.project}, {"key", key}, {"params", JsonIn::object()}});
}
// The sizes in these names are only labels. The row counts come from the loops in
// BenchRegisters::fill, so a change there needs a change here.
BENCHMARK_CAPTURE(BM_BuildRegisterAndScheduleReport, reg_commitments_5000, "reg_commitments")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BuildRegisterAndScheduleReport, notices_2000, "notices")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BuildRegisterAndScheduleReport, cash_flow_120_months, "cash_flow")->Unit(benchmark::kMillisecond);

}  // namespace
// In a full run four workspaces are open by the end, and the registers' one, made last, is removed
// first. A set-up whose benchmarks are filtered out is never made.
CORVANE_BENCHMARK_MAIN();
