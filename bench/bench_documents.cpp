// Projects from documents: contract particulars recognised over a 600-page
// contract (at most 11 x pages searches, every pattern compiled once; aim
// 200 ms), 500 bills matched by name against 5,000 WBS options, and the whole
// job on a contract and a 20,000-row BoQ workbook (aim 5 s).
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "../tests/support/pdf_writer.h"
#include "bench_project.h"
#include "domain/documents/particulars.h"
#include "repo/documents/reconciliation.h"

namespace fs = std::filesystem;
using namespace corvane;

namespace {

// With 50 clause lines a page this makes 30,000 lines of text that match none of the particulars.
constexpr int kContractPages = 600;
constexpr int kBoqRows = 20'000;

// Contract pages of ordinary clauses; the particulars sit on the last pages,
// so most rules search nearly every page.
std::vector<std::string> contract_pages() {
  std::vector<std::string> pages;
  for (int p = 0; p < kContractPages; ++p) {
    std::string text;
    for (int l = 0; l < 50; ++l)
      text += "Clause " + std::to_string(p) + "." + std::to_string(l) +
              " The Contractor shall carry out the works in accordance with the drawings and specification.\n";
    pages.push_back(std::move(text));
  }
  // Appended to the last page after its clauses. Each particular stands on its own line, and this
  // is the only page that holds any.
  pages.back() +=
      "Retention money shall be 5% of each interim payment\nTime for Completion: 18 months\n"
      "Commencement Date: 01/03/2024\nContract Price: SAR 1,500,000.00\n";
  return pages;
}

// The pages are built before the loop, so only the recognition is timed. The counter reports how
// many particulars the last iteration found; a drop shows that a faster result came from finding
// less.
void BM_RecogniseParticulars600Pages(benchmark::State& state) {
  const auto pages = contract_pages();
  size_t found = 0;
  for (auto _ : state) {
    auto particulars = recognise_particulars(pages);
    found = particulars.size();
    benchmark::DoNotOptimize(particulars);
  }
  state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_RecogniseParticulars600Pages)->Unit(benchmark::kMillisecond);

// Every bill shares the words concrete and zone with every option, so the names differ mainly in
// their numbers. Bill 5 names zone 5, and so do 135 of the 5,000 options, which leaves many near
// matches to weigh. The counter reports the size of the last result.
void BM_ChooseBillWbs500x5000(benchmark::State& state) {
  std::vector<BillRow> bills(500);
  for (int i = 0; i < 500; ++i) {
    bills[i].id = i + 1;
    bills[i].name = "Bill " + std::to_string(i) + " substructure concrete works zone " + std::to_string(i % 37);
  }
  std::vector<MapOption> wbs;
  for (int i = 0; i < 5000; ++i)
    wbs.push_back({std::to_string(i), "Zone " + std::to_string(i % 37) + " concrete frame level " + std::to_string(i),
                   1, "0.00"});
  size_t mapped = 0;
  for (auto _ : state) {
    auto maps = choose_bill_wbs(bills, wbs);
    mapped = maps.size();
    benchmark::DoNotOptimize(maps);
  }
  state.counters["mapped"] = static_cast<double>(mapped);
}
BENCHMARK(BM_ChooseBillWbs500x5000)->Unit(benchmark::kMillisecond);

// A workspace whose administrator starts the job; the files are written once.
class DocumentsBench : public bench::BenchProject {
 public:
  // These initialisers run after the base class's constructor and before the body below, so dir
  // must already be set there; a directory assigned only in open would come too late.
  fs::path contract = dir / "contract.pdf";
  fs::path boq = dir / "boq.xlsx";

  DocumentsBench() {
    open([this](Connection& c, const std::string&) -> Status {
      // An aggregate returns one row even for an empty table, with a null minimum. The lowest node
      // id is kept for the job's input.
      CVZ_TRY_ASSIGN(Statement st, c.query("SELECT min(id) FROM eps_nodes"));
      CVZ_TRY_ASSIGN(const bool row, st.step());
      if (row) eps_node = static_cast<int32_t>(st.int64(0));
      return {};
    });
    // A workspace that did not open leaves the files unwritten; the benchmark's check then stops
    // it before it needs them.
    if (!ready) return;
    testing::write_pdf(contract, {testing::PdfPage{{"Retention money shall be 5% of each interim payment",
                                                    "Commencement Date: 01/03/2024", "Time for Completion: 18 months",
                                                    "Contract Price: SAR 1,500,000.00"}}});
    lxw_workbook* wb = workbook_new(boq.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Bill 1 Earthworks");
    const char* header[] = {"Item", "Description", "Unit", "Qty", "Rate", "Amount"};
    for (lxw_col_t c = 0; c < 6; ++c) worksheet_write_string(ws, 0, c, header[c], nullptr);
    // Row 0 is the header, so r is both the sheet row and the item number. The amount agrees with
    // quantity times rate: r = 7 gives 17 at 12.5, which is 212.5.
    for (int r = 1; r <= kBoqRows; ++r) {
      worksheet_write_string(ws, r, 0, ("1." + std::to_string(r)).c_str(), nullptr);
      worksheet_write_string(ws, r, 1, ("Excavation in rock for foundations, item " + std::to_string(r)).c_str(),
                             nullptr);
      worksheet_write_string(ws, r, 2, "m3", nullptr);
      worksheet_write_number(ws, r, 3, 10 + r % 50, nullptr);
      worksheet_write_number(ws, r, 4, 12.5, nullptr);
      worksheet_write_number(ws, r, 5, (10 + r % 50) * 12.5, nullptr);
    }
    // Closing is what writes the file, so a full disk or a bad path shows up here. Clearing ready
    // makes the later check fail with this message.
    if (workbook_close(wb) != LXW_NO_ERROR) {
      ready = false;
      error = "the workbook could not be written";
      return;
    }
    *state.emitter = [this](const std::string&, const Json& payload) {
      // Progress events are passed over; any other status counts as the end of the job. A payload
      // without a status leaves ended empty, so the waiting benchmark goes on waiting.
      if (payload.value("status", "") == "running") return;
      // The event may arrive on another thread than the one waiting, so ended is written under the
      // mutex that the wait uses.
      std::lock_guard lock(mu);
      ended = payload.value("status", "");
      cv.notify_all();
    };
  }

  int32_t eps_node = 0;
  std::mutex mu;
  std::condition_variable cv;
  // Guarded by mu. Empty means that no end has been reported for the current job.
  std::string ended;
};

void BM_ProjectFromDocuments20000Rows(benchmark::State& state) {
  auto& b = bench::kept_for_run<DocumentsBench>();
  if (!b.check(state)) return;
  int run = 0;
  for (auto _ : state) {
    {
      // Cleared before the job starts: clearing it afterwards could wipe out the end of a quick
      // job and leave the wait below without a wake-up. The inner block releases the lock before
      // the command runs, so the emitter can take it.
      std::lock_guard lock(b.mu);
      b.ended.clear();
    }
    // Each iteration creates another project in the same workspace, so the code counts up: DOC-1,
    // DOC-2, DOC-3.
    const JsonIn input = {{"epsNodeId", b.eps_node},  {"code", "DOC-" + std::to_string(++run)},
                          {"name", "From documents"}, {"client", ""},
                          {"currency", "SAR"},        {"contractType", "remeasured"},
                          {"boq", b.boq.string()},    {"contract", b.contract.string()}};
    Envelope e = call_command(b.state, "start_project_from_documents", {{"input", input}});
    // A refused start has to return here, because no job would then report an end.
    if (e.kind != Envelope::Kind::Ok) {
      state.SkipWithError(e.value.dump().c_str());
      return;
    }
    std::unique_lock lock(b.mu);
    // The condition covers both a job that ended before the wait began and a wake-up without
    // cause. The lock is still held when ended is compared below.
    b.cv.wait(lock, [&] { return !b.ended.empty(); });
    if (b.ended != "done") {
      state.SkipWithError(("the job ended " + b.ended).c_str());
      return;
    }
  }
  state.counters["rows"] = kBoqRows;
}
// A fixed count spares the trial calls Google Benchmark uses to choose one. Each call of the
// function starts run at 0 again, so a trial call would reuse the code DOC-1.
BENCHMARK(BM_ProjectFromDocuments20000Rows)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

CORVANE_BENCHMARK_MAIN();
