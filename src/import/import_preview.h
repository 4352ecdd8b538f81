// An import preview: the rows a reader recognised in a BoQ workbook or PDF,
// one summary per bill and the findings the user should look at. It travels
// to the front end and back unchanged; nothing of it is stored in between.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/boq/records.h"  // ImportRow
#include "util/enum_codec.h"
#include "util/error.h"
#include "util/record.h"

namespace corvane {

// `computed`: Σ qty × rate of the imported rows (2 dp) and `stated`: the
// amount column total, for reconciliation. The workbook reader leaves
// `stated` empty when the column held formulas saved without their results.
#define IMPORT_BILL_FIELDS(F)                  \
  F(std::string, no, "no", Id("Bill number"))  \
  F(std::string, name, "name", Name)           \
  F(int32_t, items, "items")                   \
  F(std::string, computed, "computed", Number) \
  F(std::string, stated, "stated", Number)
CVZ_RECORD(ImportBill, IMPORT_BILL_FIELDS)

// How much a finding matters. The workbook reader writes "warning" where the
// other readers write "warn"; both travel as written.
#define FINDING_SEVERITY_VALUES(V) \
  V(Bad, "bad")                    \
  V(Warn, "warn")                  \
  V(Warning, "warning")            \
  V(Info, "info")
CVZ_ENUM(FindingSeverity, FINDING_SEVERITY_VALUES)

#define IMPORT_FINDING_FIELDS(F)                                                  \
  F(CodeText<FindingSeverity>, severity, "severity", Choose("Unknown severity.")) \
  F(std::string, area, "area", Name)                                              \
  F(std::string, text, "text", Note)                                              \
  F(std::string, fix, "fix", Note)
CVZ_RECORD(ImportFinding, IMPORT_FINDING_FIELDS)

// A row as the reader met it, for the user to check before saving: where it
// stands in the file ("{sheet} row {n}", "Page {p}, item {ref}"), the amount
// the file gives it (as printed; empty for none) and the findings about it
// (indexes into the preview's findings).
#define IMPORT_ROW_READ_FIELDS(F)        \
  F(std::string, area, "area", Name)     \
  F(std::string, amount, "amount", Note) \
  F(std::vector<int32_t>, findings, "findings")
CVZ_RECORD(ImportRowRead, IMPORT_ROW_READ_FIELDS)

// `rowsRead`: one entry per row, in the rows' order, from the readers of
// files; none from a reading that knows no places (the assistant's).
#define IMPORT_PREVIEW_FIELDS(F)                      \
  F(std::vector<ImportRow>, rows, "rows")             \
  F(std::vector<ImportBill>, bills, "bills")          \
  F(std::vector<ImportFinding>, findings, "findings") \
  F(std::optional<std::vector<ImportRowRead>>, rows_read, "rowsRead")
CVZ_RECORD(ImportPreview, IMPORT_PREVIEW_FIELDS)

// A bill's total as a summary sheet of the workbook states it: the bill
// number as the sheet gives it, the amount with two decimals.
struct StatedBillTotal {
  std::string no;
  std::string amount;
};

// A BoQ file read whole: its preview, and the bill totals its summary sheets
// state (none for a PDF). The totals stay out of the preview, which travels
// to the front end and back for saving; they serve only to check the bills.
struct BoqDocument {
  ImportPreview preview;
  std::vector<StatedBillTotal> summary;
};

// A finding of severity "bad" says that nothing usable came of a reading or
// that the rows cannot stand as read (figures of formulas saved without
// their results): such a preview is not saved. The refusal gives the first
// such finding's words, "{area}: {text} {fix}"; nothing for a preview that
// can be saved.
std::optional<CommandError> unsaveable_preview_refusal(const ImportPreview& preview);

class ImportBudget;

// Holds every text of a preview to the rule its record declares (the rows'
// ImportRow and ImportRowRead, the bills', the findings'), as the argument
// reader will when the preview comes back to be saved, and names each that
// breaks one in a finding of severity "bad": "Bill 1 row 7: BOQ ID is too
// long (60 characters at most)." A row's finding stands beside it, and so
// does that of a finding about it; a row's place is where the reader met it
// ("Row n" where it knows none). Left to the save, such a text would refuse
// the whole preview in words naming no row. Nothing is cut or cleaned: the
// rows stay as the file holds them, for the user to correct there.
// Each finding added is charged to `budget` where given; false once it is
// spent.
bool name_texts_breaking_rules(ImportPreview& preview, ImportBudget* budget = nullptr);

// What a row, a bill or a finding of a preview takes, held and again as the
// text of the answer, as an import's budget counts it.
uint64_t preview_bytes(const ImportRow& row);
uint64_t preview_bytes(const ImportBill& bill);
uint64_t preview_bytes(const ImportFinding& finding);
uint64_t preview_bytes(const ImportRowRead& read);
// The bytes of a text in the answer's JSON, quotes included: a control
// character is written as six ("\u0001"), a quote or a backslash as two, so
// a small text can take six times its size there.
uint64_t json_text_bytes(std::string_view s);

// Compact JSON text, members in declared order.
std::string write_import_preview_json(const ImportPreview& preview);
// Appends the member "findings" (members in declared order) to an object
// being written, as the takeover result does after its counts.
void write_findings_json(Json& object, const std::vector<ImportFinding>& findings);
// Puts "findings" into an object stored as a report, whose members (and the
// findings' members) are kept sorted by name.
void serialize_findings_field(JsonIn& object, const std::vector<ImportFinding>& findings);

}  // namespace corvane
