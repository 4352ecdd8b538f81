// The certificate workbook read back: the sheet, its title, the line rows and
// the valuation written as formulas with the system's figures cached, and the
// record of the export.
#include <gtest/gtest.h>

#include "support/sc_cert_fixture.h"
#include "support/xlsx_package.h"

namespace corvane::testing {
namespace {

// These tests export a certificate through the export command, then open the saved package and
// read its cells, so they check the file itself and not only the reply. The fixture's helpers put
// the subcontract, lines, payments and certificates straight in place, and the export reads what
// they left. Each run is also judged by the exports table: a successful export adds a row, a
// refused one adds none.
class CertificateWorkbookTest : public ScCertFixture {
 protected:
  Envelope export_to(int32_t cert, const std::filesystem::path& path) {
    return call("export_sc_cert_excel", {{"id", cert}, {"path", path.string()}});
  }
  // Counts rows of this type only, whichever certificate they belong to.
  int64_t exports() { return count("SELECT COUNT(*) FROM exports WHERE type = 'sc_certificate'"); }
};

// Certificate 2 is valued cumulatively: 100 x 50 + 160 x 25 = 9000. Retention is 10% = 900 but
// stops at 5% of 10000 = 500, and recovery is 900, under the 1000 advance.
TEST_F(CertificateWorkbookTest, SecondCertificateOfTheWorkedExample) {
  const int32_t sc = add_subcontract({.retention = "10", .limit = "5", .recovery = "10", .vat = "15"});
  const int32_t l1 = add_line(sc, {.qty = "100", .rate = "50", .code = "S-1", .sort = 1});
  const int32_t l2 = add_line(sc, {.qty = "200", .rate = "25", .sort = 2});
  add_payment(sc, "advance", "2025-01-10", "1000.00");
  // Certificate 1 supplies the previous net of certificate 2: 4000 of work + 500 on site - 450
  // retention - 450 recovery - 100 deducted = 3500, hence 7450 - 3500 = 3950.
  const int32_t c1 = add_cert(sc, {.no = 1, .cutoff = "2025-01-31", .status = "certified", .mos = "500", .ded = "100"});
  const int32_t c2 = add_cert(sc, {.no = 2, .cutoff = "2025-02-28", .ded = "50"});
  set_cert_qty(c1, l1, "40");
  set_cert_qty(c1, l2, "80");
  set_cert_qty(c2, l1, "100");
  set_cert_qty(c2, l2, "160");
  const auto path = dir.path / "cert.xlsx";
  const Envelope e = export_to(c2, path);
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  EXPECT_EQ(e.value, Json(nullptr));

  XlsxPackage x(path);
  const std::string s = "Certificate";
  EXPECT_EQ(x.sheet_names(), std::vector<std::string>{s});
  EXPECT_EQ(x.text(s, "A1"), "SC-001 \u2014 Acme () \u2014 certificate 2 (cut-off 2025-02-28)");
  struct Cell {
    std::string ref, value, formula;
  };
  // An empty formula means a plain value. Deductions run up too: 9000 - 500 - 900 - (100 + 50) =
  // 7450.
  const std::vector<Cell> cells = {
      {"A3", "S-1", ""},
      {"F3", "40", ""},
      {"G3", "60", "H3-F3"},
      {"H3", "100", ""},
      {"I3", "5000", "ROUND(H3*E3,2)"},
      {"G4", "80", "H4-F4"},
      {"H6", "Subcontract value", ""},
      {"I6", "10000", ""},
      {"I8", "5", ""},
      {"I11", "1000", ""},
      {"H14", "B  Materials on site", ""},
      {"I14", "0", ""},
      {"H16", "A  Work done", ""},
      {"I16", "9000", "ROUND(SUMPRODUCT(H3:H4,E3:E4),2)"},
      {"I17", "9000", "I16+I14"},
      {"I18", "500", "IF(I8>0,MIN(ROUND(I17*I7/100,2),ROUND(I6*I8/100,2)),ROUND(I17*I7/100,2))"},
      {"I19", "900", "IF(I11>0,MIN(I11,ROUND(I17*I9/100,2)),0)"},
      {"I20", "7450", "ROUND(I17-I18-I19-I12,2)"},
      {"I21", "3950", "I20-I13"},
      {"I22", "592.5", "ROUND(I21*I10/100,2)"},
      {"H23", "Amount due", ""},
      {"I23", "4542.5", "I21+I22"},
  };
  for (const auto& c : cells) {
    const auto cell = x.cell(s, c.ref);
    // Stops here when the cell is absent, since the next lines dereference it.
    ASSERT_TRUE(cell) << c.ref;
    EXPECT_EQ(cell->value, c.value) << c.ref;
    EXPECT_EQ(cell->formula, c.formula) << c.ref;
  }
  EXPECT_EQ(scalar("SELECT user_id || '|' || file FROM exports WHERE type = 'sc_certificate'"),
            std::to_string(admin_id) + "|" + path.string());
  // Exporting again over the existing file succeeds and is recorded a second time.
  ASSERT_TRUE(is_ok(export_to(c2, path)));
  EXPECT_EQ(exports(), 2);
}

TEST_F(CertificateWorkbookTest, FailuresLeaveNoRecord) {
  const int32_t sc = add_subcontract({});
  const int32_t cert = add_cert(sc, {.no = 1});
  const int32_t gone = add_cert(sc, {.no = 2, .deleted = true});
  EXPECT_EQ(message_of(export_to(gone, dir.path / "x.xlsx")), "Certificate not found.");
  EXPECT_FALSE(std::filesystem::exists(dir.path / "x.xlsx"));
  const Envelope e = export_to(cert, dir.path / "missing" / "x.xlsx");
  EXPECT_EQ(kind_of(e), "database");
  // A position of 0 from rfind means the message starts with this text; the rest is left open.
  EXPECT_EQ(message_of(e).rfind("Could not write the workbook: ", 0), 0u) << message_of(e);
  EXPECT_EQ(exports(), 0);

  // No lines: the ranges stay on row 3 and the inputs start on row 4.
  const auto path = dir.path / "empty.xlsx";
  ASSERT_TRUE(is_ok(export_to(cert, path)));
  XlsxPackage x(path);
  EXPECT_EQ(x.text("Certificate", "H4"), "Subcontract value");
  // H3:H3 keeps the range from running backwards when there are no lines.
  EXPECT_EQ(x.cell("Certificate", "I14")->formula, "ROUND(SUMPRODUCT(H3:H3,E3:E3),2)");
}

}  // namespace
}  // namespace corvane::testing
