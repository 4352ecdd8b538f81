// A contract of 20 bills of 1,000 items (headings over sub-headings over
// items) with 24 applications of 200 newly claimed items each: a past
// certificate, twelve certified and paid, ten certified (each keeping its
// figures as issued), then the draft; and
// the same at 100,000 items. Times load_boq beside get_period of the draft
// and of the latest certificate (read from the rows it was issued with),
// list_periods, one quantity edit and the certificate workbook, so their
// ratios to a plain read of the BoQ show on any machine, and reports the
// back end's resident memory once the draft has been read. Each command is
// timed to its answer's text, as the drivers send it. And a BoQ edit of an
// item the certificates value, as the write path guards it: a quantity that
// moves no application, and a rate refused with the question's figures; and,
// with the application before the draft submitted rather than certified, a
// rate of an item no application values, which moves the contract sum the
// submitted application's retention limit is a share of.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench_project.h"
#include "repo/valuation/reads.h"

using namespace corvane;

namespace {

constexpr int kBills = 20;
constexpr int kApplications = 24;
constexpr int kClaimedEach = 200;

struct ValuationBench : corvane::bench::BenchProject {
  int items_per_bill = 0;
  int32_t draft = 0;
  int32_t certificate = 0;  // the latest, the one before the draft
  int32_t edited_item = 0;
  int32_t valued_item = 0;    // claimed by every application sent out
  int32_t unvalued_item = 0;  // claimed by no application
  int32_t version = 0;
  bool submitted = false;  // the application before the draft only submitted

  explicit ValuationBench(int items, bool submitted_last = false)
      : items_per_bill(items / kBills), submitted(submitted_last) {
    open([this](Connection& c, const std::string& now) { return fill(c, now); });
    if (!ready) return;
    auto v = call_command(state, "project_version_of", {{"projectId", project}});
    if (v.kind != Envelope::Kind::Ok) {
      ready = false;
      error = v.value.dump();
      return;
    }
    version = v.value.get<int32_t>();
  }

  Status fill(Connection& c, const std::string& now) {
    CVZ_TRY_STATUS(c.execute("INSERT INTO contracts (project_id, type) VALUES (?1, 'remeasured')", project));
    CVZ_TRY_STATUS(
        c.execute("INSERT INTO project_settings (project_id, retention_pct_s, retention_limit_pct_s, vat_pct_s) "
                  "VALUES (?1, 100000, 50000, 150000)",
                  project));
    std::vector<int64_t> claimable;
    for (int b = 0; b < kBills; ++b) {
      CVZ_TRY_STATUS(
          c.execute("INSERT INTO bills (uuid, project_id, no, name, sort, created_at, updated_at) "
                    "VALUES (?1, ?2, ?3, 'Bill', ?4, ?5, ?5)",
                    new_ulid(), project, std::to_string(b + 1), b, now));
      const int64_t bill = c.last_insert_rowid();
      std::optional<int64_t> heading, sub_heading;
      for (int i = 0; i < items_per_bill; ++i) {
        // Every hundredth row a heading, every tenth a sub-heading under it.
        const bool top = i % 100 == 0;
        const bool summary = top || i % 10 == 0;
        std::optional<int64_t> parent;
        if (!top) parent = summary ? heading : sub_heading;
        CVZ_TRY_STATUS(
            c.execute("INSERT INTO boq_items (uuid, project_id, bill_id, parent_id, ref, description, unit, qty_s, "
                      "rate_s, sort, is_summary, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, "
                      "'Reinforced concrete in foundations', 'm3', ?6, ?7, ?8, ?9, ?10, ?10)",
                      new_ulid(), project, bill, parent, std::to_string(b + 1) + "." + std::to_string(i + 1),
                      (i % 89 + 1) * 10000, (i % 97) * 12345 + 5, i, summary, now));
        const int64_t item = c.last_insert_rowid();
        if (top)
          heading = item;
        else if (summary)
          sub_heading = item;
        else
          claimable.push_back(item);
      }
    }
    for (int no = 1; no <= kApplications; ++no) {
      const bool past = no == 1;
      const bool draft_one = no == kApplications;
      const char* status = draft_one                              ? "draft"
                           : submitted && no == kApplications - 1 ? "submitted"
                           : no <= 13 && !past                    ? "paid"
                                                                  : "certified";
      const bool issued = std::string(status) == "certified" || std::string(status) == "paid";
      const std::optional<std::string> hist =
          past ? std::optional<std::string>(R"({"wd":"250000","vo":"0","claims":"0","mos":"0","gross":"250000",)"
                                            R"("ret":"25000","adv":"0","ded":"0","net":null,"vat":null})")
               : std::nullopt;
      CVZ_TRY_STATUS(c.execute(
          "INSERT INTO periods (uuid, project_id, no, cutoff, status, mos_c, hist_only, hist, certified_at, "
          "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, 0, ?6, ?7, ?8, ?9, ?9)",
          new_ulid(), project, no,
          "20" + std::to_string(24 + no / 12) + "-" + (no % 12 < 9 ? "0" : "") + std::to_string(no % 12 + 1) + "-25",
          status, past, hist, issued ? std::optional<std::string>("2026-01-01") : std::nullopt, now));
      const int64_t period = c.last_insert_rowid();
      if (draft_one) draft = static_cast<int32_t>(period);
      if (no == kApplications - 1) certificate = static_cast<int32_t>(period);
      if (past) continue;
      // Every item claimed so far stays claimed; 200 more each time.
      const size_t upto = std::min(claimable.size(), static_cast<size_t>((no - 1) * kClaimedEach));
      for (size_t k = 0; k < upto; ++k)
        CVZ_TRY_STATUS(
            c.execute("INSERT INTO period_quantities (period_id, boq_item_id, sub_qty_s, appr_qty_s, cert_rate_s) "
                      "VALUES (?1, ?2, ?3, ?3, ?4)",
                      period, claimable[k], static_cast<int64_t>(k % 7 + 1) * 10000,
                      issued ? std::optional<int64_t>((k % 97) * 12345 + 5) : std::nullopt));
      if (std::string(status) == "paid")
        CVZ_TRY_STATUS(
            c.execute("INSERT INTO period_payments (uuid, period_id, date, amount_c, created_at) VALUES (?1, ?2, "
                      "'2026-02-01', 100000, ?3)",
                      new_ulid(), period, now));
    }
    edited_item = static_cast<int32_t>(claimable[claimable.size() / 2]);
    valued_item = static_cast<int32_t>(claimable.front());
    unvalued_item = static_cast<int32_t>(claimable.back());
    // Certified and paid, they keep their figures and rows as issued.
    return keep_issued_certificates(c, project);
  }
};

template <int Items>
ValuationBench& data() {
  return corvane::bench::kept_for_run<ValuationBench, Items>();
}
template <int Items>
ValuationBench& with_submitted() {
  return corvane::bench::kept_for_run<ValuationBench, Items, true>();
}

// Times one command as the drivers answer it, in JSON text: the back end's
// work without a reader of the answer, as the BoQ's own benchmark times it.
void time_text(benchmark::State& bench, corvane::bench::BenchProject& b, const char* command, const JsonIn& args) {
  if (!b.check(bench)) return;
  for (auto _ : bench) {
    const std::string text = call_command_text(b.state, command, args);
    if (text.rfind("{\"ok\":", 0) != 0) {
      bench.SkipWithError(text.substr(0, 400).c_str());
      break;
    }
    benchmark::DoNotOptimize(text.size());
  }
}

template <int Items>
void BM_LoadBoq(benchmark::State& bench) {
  time_text(bench, data<Items>(), "load_boq", {{"projectId", data<Items>().project}});
}
template <int Items>
void BM_GetPeriodOfTheDraft(benchmark::State& bench) {
  time_text(bench, data<Items>(), "get_period", {{"periodId", data<Items>().draft}});
  // What the back end holds once the application has been read.
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) bench.counters["rss_kb"] = std::stod(line.substr(6));
}
template <int Items>
void BM_GetPeriodOfACertificate(benchmark::State& bench) {
  time_text(bench, data<Items>(), "get_period", {{"periodId", data<Items>().certificate}});
}
// The first read after a change the valuation kept nothing of: the terms
// saved as they are, which raises the version, before each read.
void get_period_after_a_change(benchmark::State& bench, ValuationBench& b, int32_t period) {
  if (!b.check(bench)) return;
  const Envelope terms = call_command(b.state, "get_terms", {{"projectId", b.project}});
  for (auto _ : bench) {
    bench.PauseTiming();
    const Envelope saved = call_command(b.state, "update_terms",
                                        {{"projectId", b.project}, {"version", b.version}, {"terms", terms.value}});
    if (saved.kind != Envelope::Kind::Ok) {
      bench.SkipWithError(saved.value.dump().c_str());
      break;
    }
    b.version = saved.value.get<int32_t>();
    bench.ResumeTiming();
    const std::string text = call_command_text(b.state, "get_period", {{"periodId", period}});
    benchmark::DoNotOptimize(text.size());
  }
}
template <int Items>
void BM_GetPeriodAfterAChange(benchmark::State& bench) {
  get_period_after_a_change(bench, data<Items>(), data<Items>().draft);
}
template <int Items>
void BM_GetPeriodOfACertificateAfterAChange(benchmark::State& bench) {
  get_period_after_a_change(bench, data<Items>(), data<Items>().certificate);
}
template <int Items>
void BM_ListPeriods(benchmark::State& bench) {
  time_text(bench, data<Items>(), "list_periods", {{"projectId", data<Items>().project}});
}
template <int Items>
void BM_OneQuantityEdit(benchmark::State& bench) {
  ValuationBench& b = data<Items>();
  if (!b.check(bench)) return;
  int n = 0;
  for (auto _ : bench) {
    const JsonIn edit = {{"itemId", b.edited_item}, {"which", "sub"}, {"qty", std::to_string(++n % 50 + 1)}};
    Envelope e = call_command(b.state, "set_period_quantities",
                              {{"periodId", b.draft}, {"version", b.version}, {"edits", JsonIn::array({edit})}});
    if (e.kind != Envelope::Kind::Ok) {
      bench.SkipWithError(e.value.dump().c_str());
      break;
    }
    b.version = e.value["version"].get<int32_t>();
  }
}
// The read behind the question a BoQ rate edit asks once an application has
// gone out: which submitted, certified and paid applications the new rate
// moves, and by how much. It comes before every such edit is written.
template <int Items>
void BM_ApplicationsMovedByARate(benchmark::State& bench) {
  ValuationBench& b = data<Items>();
  time_text(bench, b, "applications_moved_by",
            {{"projectId", b.project},
             {"items", JsonIn::array({{{"itemId", b.edited_item}, {"qty", nullptr}, {"rate", "123.45"}}})}});
}
// A BoQ quantity of a measured item the certificates value: the write path
// compares the item as committed and as written, and lets it through.
template <int Items>
void BM_BoqQuantityOfAValuedItem(benchmark::State& bench) {
  ValuationBench& b = data<Items>();
  if (!b.check(bench)) return;
  int n = 0;
  for (auto _ : bench) {
    const JsonIn edit = {{"itemId", b.valued_item}, {"field", "qty"}, {"value", std::to_string(++n % 50 + 100)}};
    const std::string text =
        call_command_text(b.state, "edit_boq_cells",
                          {{"projectId", b.project}, {"version", b.version}, {"edits", JsonIn::array({edit})}});
    if (text.rfind("{\"ok\":", 0) != 0) {
      bench.SkipWithError(text.substr(0, 400).c_str());
      break;
    }
    b.version = JsonIn::parse(text)["ok"]["version"].get<int32_t>();
  }
}
// A BoQ rate of such an item, unconfirmed: refused with what the question
// shows, the whole project valued as committed and as the write left it.
template <int Items>
void BM_BoqRateOfAValuedItemRefused(benchmark::State& bench) {
  ValuationBench& b = data<Items>();
  if (!b.check(bench)) return;
  const JsonIn edit = {{"itemId", b.valued_item}, {"field", "rate"}, {"value", "123.45"}};
  for (auto _ : bench) {
    const std::string text =
        call_command_text(b.state, "edit_boq_cells",
                          {{"projectId", b.project}, {"version", b.version}, {"edits", JsonIn::array({edit})}});
    if (text.find("\"kind\":\"issued\"") == std::string::npos) {
      bench.SkipWithError(text.substr(0, 400).c_str());
      break;
    }
  }
}
// A BoQ rate of an item no application values while one is submitted: the
// write path weighs the contract sum's move against the submitted
// application's own rows, and lets it through.
template <int Items>
void BM_BoqRateOfAnUnvaluedItemWhileSubmitted(benchmark::State& bench) {
  ValuationBench& b = with_submitted<Items>();
  if (!b.check(bench)) return;
  int n = 0;
  for (auto _ : bench) {
    const JsonIn edit = {{"itemId", b.unvalued_item}, {"field", "rate"}, {"value", std::to_string(++n % 50 + 100)}};
    const std::string text =
        call_command_text(b.state, "edit_boq_cells",
                          {{"projectId", b.project}, {"version", b.version}, {"edits", JsonIn::array({edit})}});
    if (text.rfind("{\"ok\":", 0) != 0) {
      bench.SkipWithError(text.substr(0, 400).c_str());
      break;
    }
    b.version = JsonIn::parse(text)["ok"]["version"].get<int32_t>();
  }
}
template <int Items>
void BM_ExportIpcWorkbook(benchmark::State& bench) {
  time_text(bench, data<Items>(), "export_ipc_excel",
            {{"periodId", data<Items>().draft}, {"path", (data<Items>().dir / "ipc.xlsx").string()}});
}

BENCHMARK(BM_LoadBoq<20000>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetPeriodOfTheDraft<20000>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetPeriodOfACertificate<20000>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetPeriodAfterAChange<20000>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetPeriodOfACertificateAfterAChange<20000>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListPeriods<20000>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneQuantityEdit<20000>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplicationsMovedByARate<20000>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoqQuantityOfAValuedItem<20000>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoqRateOfAValuedItemRefused<20000>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoqRateOfAnUnvaluedItemWhileSubmitted<20000>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportIpcWorkbook<20000>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBoq<100000>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetPeriodOfTheDraft<100000>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetPeriodOfACertificate<100000>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetPeriodAfterAChange<100000>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetPeriodOfACertificateAfterAChange<100000>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListPeriods<100000>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneQuantityEdit<100000>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplicationsMovedByARate<100000>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoqQuantityOfAValuedItem<100000>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoqRateOfAValuedItemRefused<100000>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoqRateOfAnUnvaluedItemWhileSubmitted<100000>)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
