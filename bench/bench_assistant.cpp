// What the assistant reads before it sends: the document text of a 100-page
// PDF and of a 20,000-row workbook beside the readers' own time (the text
// adds little: markers, tab-joined rows, the 60,000-character cut; the aim
// for a PDF is a second per 100 pages), and the context of a question on a
// 20,000-item project with 24 applications (aim: under a second).
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../tests/support/pdf_writer.h"
#include "bench_project.h"
#include "bench_valued_boq.h"
#include "import/pdf_text.h"
#include "import/workbook_reader.h"
#include "repo/assistant/documents.h"
#include "repo/assistant/prompts.h"
#include "repo/dashboard/reads.h"

namespace fs = std::filesystem;
using namespace corvane;

namespace {

constexpr int kPdfPages = 100;
constexpr int kSheetRows = 20000;

// Both documents are written on first use and removed when the program ends.
struct Documents {
  // The process id in both names keeps two runs at the same time from overwriting or removing each
  // other's files. As member initialisers the paths are set before the constructor body writes to
  // them.
  fs::path pdf = fs::temp_directory_path() / ("corvane-bench-ai-" + std::to_string(getpid()) + ".pdf");
  fs::path xlsx = fs::temp_directory_path() / ("corvane-bench-ai-" + std::to_string(getpid()) + ".xlsx");

  Documents() {
    // 100 pages of 60 lines make 6,000 lines, numbered from 1 by page and line, so the last one is
    // clause 100.60.
    std::vector<testing::PdfPage> pages(kPdfPages);
    for (int p = 0; p < kPdfPages; ++p) {
      auto& lines = pages[static_cast<size_t>(p)].lines;
      for (int l = 0; l < 60; ++l)
        lines.push_back("Clause " + std::to_string(p + 1) + "." + std::to_string(l + 1) +
                        " The Contractor shall be paid within 56 days|of the certificate|5%");
    }
    testing::write_pdf(pdf, pages);

    // libxlsxwriter puts the finished file together in workbook_close, so xlsx can't be read
    // before that call, which also frees wb and ws. A null format leaves a cell with the default
    // one.
    lxw_workbook* wb = workbook_new(xlsx.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "BOQ");
    for (lxw_row_t r = 0; r < kSheetRows; ++r) {
      worksheet_write_string(ws, r, 0, ("1." + std::to_string(r + 1)).c_str(), nullptr);
      worksheet_write_string(ws, r, 1, "Reinforced concrete in foundations", nullptr);
      worksheet_write_string(ws, r, 2, "m3", nullptr);
      worksheet_write_number(ws, r, 3, 12.5 + r, nullptr);
      worksheet_write_number(ws, r, 4, 450, nullptr);
      // The amount is stored as a number, not as a formula: row 0 holds 12.5 x 450 = 5,625 and the
      // last row 20,011.5 x 450 = 9,005,175.
      worksheet_write_number(ws, r, 5, (12.5 + r) * 450, nullptr);
    }
    workbook_close(wb);
  }
  // The error_code overloads keep a failed removal from throwing out of the destructor. A file
  // that is already gone is not an error to them.
  ~Documents() {
    std::error_code ec;
    fs::remove(pdf, ec);
    fs::remove(xlsx, ec);
  }
};

// The static is built by the first call and destroyed at normal exit. The benchmarks call this
// before their timed loop, so writing the two files stays out of their figures.
const Documents& documents() {
  static const Documents d;
  return d;
}

// The reader's own time. Taken from BM_DocumentTextPdf100Pages, which works on the same file, it
// leaves what making the document text costs.
void BM_PdfPageTexts100Pages(benchmark::State& state) {
  const auto& d = documents();
  for (auto _ : state) {
    auto pages = read_pdf_page_texts(d.pdf);
    if (!pages) return state.SkipWithError(pages.error().message.c_str());
    benchmark::DoNotOptimize(pages);
  }
}
BENCHMARK(BM_PdfPageTexts100Pages)->Unit(benchmark::kMillisecond);

void BM_DocumentTextPdf100Pages(benchmark::State& state) {
  const auto& d = documents();
  size_t chars = 0;
  for (auto _ : state) {
    auto text = read_document_text(d.pdf.string());
    if (!text) return state.SkipWithError(text.error().message.c_str());
    chars = text->size();
    benchmark::DoNotOptimize(text);
  }
  // Taken from the last pass and reported as it stands, not divided by the passes. size() counts
  // bytes, so text outside ASCII would give more than its number of characters.
  state.counters["bytes"] = static_cast<double>(chars);
}
BENCHMARK(BM_DocumentTextPdf100Pages)->Unit(benchmark::kMillisecond);

void BM_WorkbookRead20000Rows(benchmark::State& state) {
  const auto& d = documents();
  for (auto _ : state) {
    // Opening is inside the loop because read_document_text also starts from a path; the two
    // workbook figures then cover the same work up to the sheet.
    auto book = WorkbookReader::open(d.xlsx);
    if (!book) return state.SkipWithError(book.error().message.c_str());
    auto sheet = book->read_sheet(0);
    if (!sheet) return state.SkipWithError(sheet.error().message.c_str());
    benchmark::DoNotOptimize(sheet);
  }
}
BENCHMARK(BM_WorkbookRead20000Rows)->Unit(benchmark::kMillisecond);

void BM_DocumentTextWorkbook20000Rows(benchmark::State& state) {
  const auto& d = documents();
  for (auto _ : state) {
    auto text = read_document_text(d.xlsx.string());
    if (!text) return state.SkipWithError(text.error().message.c_str());
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_DocumentTextWorkbook20000Rows)->Unit(benchmark::kMillisecond);

// The valued BoQ of 20,000 items with its 24 applications.
struct LargeProject : corvane::bench::BenchProject {
  LargeProject() {
    open([this](Connection& c, const std::string& now) -> Status {
      // fill_valued_boq gives back the item ids, which are not needed here, so only its failure is
      // passed on.
      CVZ_TRY_STATUS(corvane::bench::fill_valued_boq(c, project, now));
      return {};
    });
    // The benchmarks below call the repo functions directly, not through a command, so they have
    // to hand over a session themselves.
    load_admin_session();
  }
};

void BM_AskContext20000Items(benchmark::State& state) {
  auto& b = corvane::bench::kept_for_run<LargeProject>();
  if (!b.check(state)) return;
  size_t chars = 0;
  for (auto _ : state) {
    // The connection is taken on each pass and so is part of the time, here and in the dashboard
    // benchmark, which keeps the difference of the two fair.
    auto conn = workspace_connection(b.state);
    if (!conn) return state.SkipWithError(conn.error().message.c_str());
    auto context = build_ask_context(conn.value().get(), b.session, b.project, std::nullopt);
    if (!context) return state.SkipWithError(context.error().message.c_str());
    chars = context->size();
    benchmark::DoNotOptimize(context);
  }
  state.counters["bytes"] = static_cast<double>(chars);
}
BENCHMARK(BM_AskContext20000Items)->Unit(benchmark::kMillisecond);

// The dashboard alone, which the context is written from: the context's own
// part is the difference.
void BM_DashboardOf20000Items(benchmark::State& state) {
  auto& b = corvane::bench::kept_for_run<LargeProject>();
  if (!b.check(state)) return;
  for (auto _ : state) {
    auto conn = workspace_connection(b.state);
    if (!conn) return state.SkipWithError(conn.error().message.c_str());
    // Same project, session and empty last argument as in BM_AskContext20000Items; change one of
    // them there and it has to change here too.
    auto view = build_dashboard(conn.value().get(), b.session, {b.project}, std::nullopt);
    if (!view) return state.SkipWithError(view.error().message.c_str());
    benchmark::DoNotOptimize(view);
  }
}
BENCHMARK(BM_DashboardOf20000Items)->Unit(benchmark::kMillisecond);

}  // namespace

CORVANE_BENCHMARK_MAIN();
