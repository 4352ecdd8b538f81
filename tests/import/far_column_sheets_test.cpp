// Every reader of a user's workbook, through the dispatcher, given a sheet
// whose rows each hold a cell in column A and one in column XFD: a file of a
// few kilobytes whose used range is 16,384 columns wide. A reader that laid
// the range out as a full grid would take gigabytes; each keeps only the
// cells it uses. (Formulas saved without their results: unread_cells_test.)
#include <gtest/gtest.h>

#include <fstream>

#include "support/spreadsheet_fixtures.h"
#include "support/subcontract_fixture.h"

namespace corvane::testing {
namespace {

// The process's peak resident memory, in bytes, since the last reset (Linux
// resets it when 5 is written to clear_refs).
void reset_peak_memory() { std::ofstream("/proc/self/clear_refs") << "5"; }
uint64_t peak_memory() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  }
  return 0;
}

// "Description" over "Rate" in the header; below it "{word} {n}" in A and n
// in XFD. As the dashboard's inputs, early warnings with a title far away.
void write_far_column_book(const std::filesystem::path& file, const std::string& word, uint32_t rows,
                           bool inputs = false) {
  std::string xml = "<row r=\"1\">" + text_cell("A1", inputs ? "Ref." : "Description") +
                    text_cell("XFD1", inputs ? "Title" : "Rate") + "</row>";
  for (uint32_t r = 2; r <= rows; ++r) {
    const std::string n = std::to_string(r);
    xml += "<row r=\"" + n + "\">" + text_cell("A" + n, word + " " + n) + "<c r=\"XFD" + n + "\"><v>" + n +
           "</v></c></row>";
  }
  write_zip(file, xlsx_members({{inputs ? "Early warnings" : "Sheet 1", xml}}));
}

class FarColumnSheetsTest : public SubcontractFixture {};

TEST_F(FarColumnSheetsTest, EveryWorkbookReaderHoldsOnlyTheCellsItUses) {
  const int32_t sc = add_subcontract({});
  ScratchDir dir;
  struct Case {
    const char* word;
    uint32_t rows;
  };
  for (const Case& c : {Case{"Wall", 2'000}, Case{"Door", 20'000}}) {
    const auto file = dir / (std::string(c.word) + ".xlsx");
    write_far_column_book(file, c.word, c.rows);
    const std::string path = file.string();
    struct Reader {
      std::string command;
      JsonIn args;
      std::string answer;  // "ok" or the refusal
    };
    const std::vector<Reader> readers = {
        {"import_rate_library", {{"path", path}}, "ok"},
        {"import_fee_schedule",
         {{"projectId", project}, {"version", version()}, {"path", path}},
         "No header row with Stage / Phase found."},
        {"verify_sc_application",
         {{"subcontractId", sc}, {"path", path}},
         "No header row with an item / reference and a quantity column was found."},
        {"preview_boq_import",
         {{"path", path}},
         "No BOQ rows were found. The workbook needs a header row with at least Description and two of Item, Unit, "
         "Qty, Rate, Amount."},
        {"import_irs",
         {{"projectId", project}, {"version", version()}, {"path", path}},
         "The first row needs headers: IR no, BOQ ID, Location, Qty, Status, Date, Approved date."},
        {"import_boq_updates",
         {{"projectId", project}, {"version", version()}, {"path", path}},
         "This workbook has no Corvane item keys. Use BoQ \u2192 More \u2192 Export \u2192 \"Export to Excel for "
         "editing\" first."},
    };
    for (const Reader& r : readers) {
      SCOPED_TRACE(r.command + " " + std::to_string(c.rows));
      reset_peak_memory();
      const Envelope e = call(r.command, r.args);
      EXPECT_LT(peak_memory(), 200ull << 20);
      EXPECT_EQ(message_of(e), r.answer);
    }
    const auto inputs = dir / (std::string(c.word) + "-inputs.xlsx");
    write_far_column_book(inputs, c.word, c.rows, true);
    reset_peak_memory();
    const Envelope e =
        call("upload_dashboard_inputs",
             {{"projectId", project}, {"version", version()}, {"path", inputs.string()}, {"apply", false}});
    EXPECT_LT(peak_memory(), 200ull << 20);
    ASSERT_TRUE(is_ok(e)) << message_of(e);
    EXPECT_EQ(e.value[0]["new"], c.rows - 1);
    // The rates were read from column XFD, every row of them.
    EXPECT_EQ(count("SELECT COUNT(*) FROM rate_library WHERE description LIKE ?1 AND rate_s = "
                    "CAST(substr(description, length(?2) + 2) AS INTEGER) * 10000",
                    std::string(c.word) + " %", std::string(c.word)),
              c.rows - 1);
  }
}

// A sheet past a bound of the reader's own (here the cells one sheet may
// hold) makes the workbook too large, not damaged: every import refuses it
// whole, in the words of its budget, and stores nothing, not even what its
// other sheets hold. Each such sheet is a few bytes: an array formula saved
// without its result over 400 rows of 16,384 columns, or 400,000 repeated
// rows of 16 numbers.
TEST_F(FarColumnSheetsTest, EveryImportRefusesAWorkbookWithASheetPastTheReadersBound) {
  const int32_t sc = add_subcontract({});
  ScratchDir dir;
  const std::string xlsx_past = "<row r=\"1\"><c r=\"A1\"><f t=\"array\" ref=\"A1:XFD400\">1</f></c></row>";
  const std::string variation = "<row r=\"1\">" + text_cell("A1", "Ref.") + text_cell("B1", "Title") +
                                text_cell("C1", "Status") + text_cell("D1", "Amount") + "</row><row r=\"2\">" +
                                text_cell("A2", "VO-1") + text_cell("B2", "Drain") + text_cell("C2", "approved") +
                                "<c r=\"D2\"><v>5</v></c></row>";
  // The first sheet, the one the single-sheet imports read, and the one the
  // dashboard's inputs read are past the bound; the takeover reads the
  // variation register, then the cost report.
  write_zip(
      dir / "past.xlsx",
      xlsx_members({{"Cost report", xlsx_past}, {"Variation register", variation}, {"Early warnings", xlsx_past}}));
  auto ods_past = [](const std::string& name) {
    return "<table:table table:name=\"" + name +
           "\"><table:table-row table:number-rows-repeated=\"400000\"><table:table-cell "
           "office:value-type=\"float\" office:value=\"1\" table:number-columns-repeated=\"16\"/>"
           "</table:table-row></table:table>";
  };
  auto ods_text = [](const char* t) {
    return std::string("<table:table-cell office:value-type=\"string\"><text:p>") + t + "</text:p></table:table-cell>";
  };
  write_zip(
      dir / "past.ods",
      ods_members(ods_past("Cost report") + "<table:table table:name=\"Variation register\"><table:table-row>" +
                  ods_text("Ref.") + ods_text("Title") + ods_text("Status") + ods_text("Amount") +
                  "</table:table-row><table:table-row>" + ods_text("VO-1") + ods_text("Drain") + ods_text("approved") +
                  "<table:table-cell office:value-type=\"float\" office:value=\"5\"/></table:table-row>"
                  "</table:table>" +
                  ods_past("Early warnings")));
  const char* kStores[] = {
      "rate_library",   "eng_stages", "inspection_requests", "dash_early_warnings", "variations", "expenses", "periods",
      "import_reports", "boq_items"};
  std::vector<int64_t> before;
  for (const char* table : kStores) before.push_back(count(std::string("SELECT COUNT(*) FROM ") + table));
  for (const char* name : {"past.xlsx", "past.ods"}) {
    const std::string path = (dir / name).string();
    EXPECT_LT(std::filesystem::file_size(path), 4096u) << name;
    const std::vector<std::pair<std::string, JsonIn>> imports = {
        {"import_rate_library", {{"path", path}}},
        {"import_fee_schedule", {{"projectId", project}, {"version", version()}, {"path", path}}},
        {"verify_sc_application", {{"subcontractId", sc}, {"path", path}}},
        {"import_irs", {{"projectId", project}, {"version", version()}, {"path", path}}},
        {"upload_dashboard_inputs", {{"projectId", project}, {"version", version()}, {"path", path}, {"apply", true}}},
        {"preview_boq_import", {{"path", path}}},
        {"import_boq_updates", {{"projectId", project}, {"version", version()}, {"path", path}}},
        {"import_takeover", {{"projectId", project}, {"path", path}}},
    };
    for (const auto& [command, args] : imports) {
      SCOPED_TRACE(command + " " + name);
      const Envelope e = call(command, args);
      ASSERT_FALSE(is_ok(e)) << e.to_json().dump();
      EXPECT_EQ(message_of(e), "This workbook is too large to import: a sheet holds more than 5,000,000 cells.");
    }
  }
  for (size_t i = 0; i < std::size(kStores); ++i) {
    EXPECT_EQ(count(std::string("SELECT COUNT(*) FROM ") + kStores[i]), before[i]) << kStores[i];
  }
}

}  // namespace
}  // namespace corvane::testing
