// Reading a BoQ from a PDF: a generated 200-page bill read whole into a
// preview (page text in the child process, recognition, the builder), the
// recognition alone on its page texts, and a page whose lines hold two runs
// of 400 blanks each, on which the item pattern would backtrack for ever
// without its step limit. The goal is under a second per 100 pages.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../tests/support/pdf_writer.h"
#include "import/boq_lines.h"
#include "import/boq_pdf.h"
#include "import/pdf_text.h"

namespace fs = std::filesystem;
using namespace corvane;

namespace {

constexpr int kPages = 200;
constexpr int kLinesPerPage = 80;

// Written on first use and removed when the program ends.
struct LargeBoqPdf {
  fs::path path = fs::temp_directory_path() / ("corvane-bench-boq-" + std::to_string(getpid()) + ".pdf");

  LargeBoqPdf() {
    std::vector<testing::PdfPage> pages(kPages);
    int item = 0;
    for (int p = 0; p < kPages; ++p) {
      auto& lines = pages[static_cast<size_t>(p)].lines;
      if (p % 20 == 0) lines.push_back("BILL NO. " + std::to_string(p / 20 + 1) + " - WORKS PART " + std::to_string(p));
      lines.push_back("Item|Description|Unit|Qty|Rate|Amount");
      const std::string section = std::to_string(p + 1);
      lines.push_back(section + "|SECTION " + section + " EXCAVATION AND FILLING");
      while (static_cast<int>(lines.size()) < kLinesPerPage - 2) {
        ++item;
        const std::string ref = section + "." + std::to_string(lines.size());
        lines.push_back(ref + "|Excavation in rock for foundations, item " + std::to_string(item) + "|m3|1,2" +
                        std::to_string(item % 100) + ".50|12.00|15,006.00");
        if (item % 7 == 0) lines.push_back("|including disposal off site and backfilling");
      }
      lines.push_back("Total carried to collection 125,000.00");
      lines.push_back("Page " + section + " of " + std::to_string(kPages));
    }
    testing::write_pdf(path, pages);
  }
  ~LargeBoqPdf() {
    std::error_code ec;
    fs::remove(path, ec);
  }
};

const LargeBoqPdf& large_pdf() {
  static const LargeBoqPdf pdf;
  return pdf;
}

void BM_PreviewBoqPdf200Pages(benchmark::State& state) {
  const auto& pdf = large_pdf();
  size_t rows = 0;
  for (auto _ : state) {
    auto preview = preview_boq_file(pdf.path);
    if (!preview) {
      state.SkipWithError(preview.error().message.c_str());
      return;
    }
    rows = preview->rows.size();
    benchmark::DoNotOptimize(preview);
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["pages"] = kPages;
}
BENCHMARK(BM_PreviewBoqPdf200Pages)->Unit(benchmark::kMillisecond);

void BM_RecogniseBoqLines200Pages(benchmark::State& state) {
  auto texts = read_pdf_page_texts(large_pdf().path);
  if (!texts) {
    state.SkipWithError(texts.error().message.c_str());
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(recognise_boq_lines(*texts));
}
BENCHMARK(BM_RecogniseBoqLines200Pages)->Unit(benchmark::kMillisecond);

// Item lines, lines that end in figures without a unit, and lines whose
// blanks surround the unit, each with two runs of 400 blanks.
void BM_RecogniseLinesWithLongBlankRuns(benchmark::State& state) {
  const std::string run(400, ' ');
  std::string page;
  for (int i = 1; i <= 20; ++i) {
    const std::string ref = "1." + std::to_string(i);
    page += ref + " Excavation" + run + "in soft soil" + run + "m3 10 5 50\n";
    page += ref + run + "Excavation" + run + "zz 10 5\n";
    page += ref + run + "x" + run + "m 10 5\n";
  }
  const std::vector<std::string> texts{page};
  for (auto _ : state) benchmark::DoNotOptimize(recognise_boq_lines(texts));
}
BENCHMARK(BM_RecogniseLinesWithLongBlankRuns)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
