// One contract taken through the commands to four applications, and every
// reader of its issued certificates. The BoQ has a bill of general items
// (1.01 remeasured, 1.02 a lump sum, 1.03 a provisional sum) and a bill of
// works (2.00 a heading over 2.01 and 2.02), and a variation adds VO-01.1.
// IPC 1 is paid, IPC 2 certified (the lump sum claimed at 120 %, the
// provisional sum at an instructed 1,000.00), IPC 3 submitted and IPC 4 a
// draft. A reader answers what it shows of IPC 1 and IPC 2; a path is a
// change that reaches the BoQ by some road, with what the draft then shows.
// A test takes paths on the contract and reads every reader again after
// each: the certificates read as they were issued.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "import/zip_members.h"
#include "repo/files/cvz_snapshot.h"
#include "repo/files/reads.h"
#include "support/formula_check.h"
#include "support/reports_fixture.h"
#include "support/xlsx_package.h"

namespace corvane::testing {

class IssuedContract : public ReportsFixture {
 protected:
  void SetUp() override {
    ReportsFixture::SetUp();
    if (HasFatalFailure()) return;
    set_today(2026, 6, 15);
    build_contract();
  }

  // A call that must be answered; its answer's value.
  Json must(const std::string& name, JsonIn args, bool versioned = true) {
    if (versioned) args["version"] = version();
    const Envelope e = call(name, args);
    EXPECT_TRUE(is_ok(e)) << name << ": " << e.to_json().dump();
    return e.value;
  }
  // Answered "Change" where the move asks (a certificate reopened under a submitted application).
  void move(int32_t period, const char* action, const char* on) {
    must("transition_period", {{"periodId", period}, {"action", action}, {"on", on}, {"confirmIssued", true}});
  }
  void quantities(int32_t period, const std::vector<JsonIn>& edits) {
    must("set_period_quantities", {{"periodId", period}, {"edits", JsonIn(edits)}});
  }
  static JsonIn qty(int32_t item, const char* which, const char* q) {
    return {{"itemId", item}, {"which", which}, {"qty", q}};
  }
  static JsonIn pct(int32_t item, const char* which, const char* p) {
    return {{"itemId", item}, {"which", which}, {"pct", p}};
  }
  int32_t next_period(const char* cutoff) {
    return must("start_next_period", {{"projectId", project}, {"cutoff", cutoff}}).get<int32_t>();
  }

  // The contract in a project of its own.
  void build_contract() {
    project = create_project("IC-" + std::to_string(++contracts));
    set_rates({.retention = "5", .limit = "10", .vat = "15"});
    general = add_bill({.no = "1", .sort = 0});
    works = add_bill({.no = "2", .sort = 1});
    site = add_item({.bill = general, .ref = "1.01", .qty = "100", .rate = "12.5", .sort = 1});
    lump = add_item({.bill = general, .ref = "1.02", .qty = "1", .rate = "4500", .basis = "lumpsum", .sort = 2});
    sum = add_item({.bill = general, .ref = "1.03", .qty = "1", .rate = "9999", .basis = "ps", .sort = 3});
    heading = add_item({.bill = works, .ref = "2.00", .summary = true, .sort = 1});
    blinding = add_item({.bill = works, .ref = "2.01", .qty = "40", .rate = "123.45", .parent = heading, .sort = 2});
    footing = add_item({.bill = works, .ref = "2.02", .qty = "25", .rate = "310", .parent = heading, .sort = 3});

    paid = next_period("2026-01-31");
    quantities(paid, {qty(site, "sub", "40"), pct(lump, "sub", "50"), qty(blinding, "sub", "20")});
    move(paid, "submit", "2026-02-02");
    move(paid, "certify", "2026-02-10");
    must("add_payment", {{"periodId", paid},
                         {"date", "2026-03-01"},
                         {"amount", detail(paid)["certified"]["j"]},
                         {"reference", "TT-1"}});

    // The variation comes into the BoQ before the second application values it.
    const int32_t vo = must("save_variation", {{"projectId", project},
                                               {"header",
                                                {{"id", nullptr},
                                                 {"ref", "VO-01"},
                                                 {"title", "Extra drainage"},
                                                 {"reason", ""},
                                                 {"date", "2026-02-05"},
                                                 {"integration", "separate"},
                                                 {"billId", nullptr}}}})
                           .get<int32_t>();
    must("save_vo_line", {{"variationId", vo},
                          {"line",
                           {{"id", nullptr},
                            {"boqItemId", nullptr},
                            {"description", "Drainage channel"},
                            {"unit", "m"},
                            {"qty", "30"},
                            {"rate", "85"},
                            {"mode", "add"},
                            {"amount", "0"}}}});
    must("transition_vo", {{"id", vo}, {"action", "submit"}});
    must("transition_vo", {{"id", vo}, {"action", "approve"}});
    variation =
        std::stoi(scalar("SELECT id FROM boq_items WHERE project_id = ?1 AND variation_id IS NOT NULL", project));

    certified = next_period("2026-02-28");
    must("save_instruction", {{"projectId", project},
                              {"instruction",
                               {{"itemId", sum},
                                {"ref", "PSI-01"},
                                {"date", "2026-02-12"},
                                {"description", "Testing"},
                                {"amount", "1000"}}}});
    must("update_draft", {{"periodId", certified}, {"source", "ps"}});
    quantities(certified, {qty(site, "sub", "70"), pct(lump, "sub", "120"), qty(blinding, "sub", "40"),
                           qty(footing, "sub", "10"), qty(variation, "sub", "12")});
    move(certified, "submit", "2026-03-02");
    quantities(certified, {qty(footing, "appr", "8")});
    move(certified, "certify", "2026-03-12");

    submitted = next_period("2026-03-31");
    quantities(submitted, {qty(site, "sub", "90"), qty(footing, "sub", "20")});
    move(submitted, "submit", "2026-04-02");

    draft = next_period("2026-04-30");
    quantities(draft, {qty(site, "sub", "100")});
  }

  // What a reader shows of the issued certificates.
  struct Reader {
    const char* name;
    std::function<Json()> read;
  };

  // The detail as get_period answers it; its version moves with every write.
  Json issued_detail(int32_t period) {
    Json d = detail(period);
    d.erase("version");
    return d;
  }

  // Every cell of a written workbook, after checking that it recalculates to
  // what it caches.
  static Json workbook_cells(const std::filesystem::path& path) {
    const XlsxPackage x(path);
    EXPECT_EQ(recalculation_mismatches(x), std::vector<std::string>{}) << path;
    Json out = Json::object();
    for (const std::string& sheet : x.sheet_names())
      for (const auto& [ref, cell] : x.cells(sheet)) out[sheet][ref] = {cell.value, cell.formula};
    return out;
  }
  std::filesystem::path written(const std::string& name) {
    return dir.path / (name + std::to_string(++files) + ".xlsx");
  }

  Json ipc_workbook(int32_t period) {
    const auto path = written("ipc");
    must("export_ipc_excel", {{"periodId", period}, {"path", path.string()}}, false);
    return workbook_cells(path);
  }
  // The calendar's rows of the two certificates and its certified total (of
  // their currency, once the project's has changed: then a currency column
  // follows and each currency has a total of its own).
  Json calendar_rows() {
    const auto path = written("calendar");
    must("export_calendar_excel", {{"projectId", project}, {"path", path.string()}}, false);
    Json cells = workbook_cells(path)["IPA-IPC calendar"];
    Json out = Json::object();
    for (const auto& [ref, cell] : cells.items()) {
      if (ref[0] == 'O') continue;
      if (ref.back() == '3' || ref.back() == '4') out[ref] = cell;
      if (ref == "K7") out[ref] = cell[0];
    }
    return out;
  }
  // The cells of each named workbook of the payment certificates' folder in a
  // fresh backup pack of the project; null when no pack is made.
  Json packed_workbooks(std::initializer_list<const char*> members) {
    const auto zip = dir.path / ("pack" + std::to_string(++files) + ".zip");
    const Envelope started = call("start_project_backup", {{"projectId", project}, {"path", zip.string()}});
    EXPECT_TRUE(is_ok(started)) << message_of(started);
    if (!is_ok(started)) return nullptr;
    EXPECT_EQ(wait_job(started.value.get<std::string>()).back(), kExportDone);
    ZipArchive::OpenError error;
    auto archive = ZipArchive::open(zip, error);
    EXPECT_TRUE(archive.has_value()) << error.message;
    if (!archive) return nullptr;
    const std::string code = scalar("SELECT code FROM projects WHERE id = ?1", project);
    Json out = Json::object();
    for (const char* member : members) {
      auto bytes = archive->read(code + "/04_Payment_certificates/" + member);
      EXPECT_TRUE(bytes.has_value()) << member;
      if (!bytes) continue;
      const auto inner = written("packed");
      std::ofstream(inner, std::ios::binary) << *bytes;
      out[member] = workbook_cells(inner);
    }
    return out;
  }
  // Both certificates' workbooks as the backup pack holds them.
  Json pack_certificates() { return packed_workbooks({"IPC 01 2026-01-31.xlsx", "IPC 02 2026-02-28.xlsx"}); }
  // Bill by bill, what the latest certificate (IPC 2) certified; a bill
  // added since is listed with nothing certified in it.
  Json consolidated_certified() {
    const Json view = must("consolidated_boq", {{"projectIds", {project}}}, false);
    std::map<std::string, Json> out;  // by label, wherever the BoQ lists the bill now
    for (const auto& row : view["rows"])
      if (row["certified"] != "0.00") out[row["bill"].get<std::string>()] = row["certified"];
    return Json(out);
  }
  // Bill by bill, the value IPC 2 certified and applied for, and the total.
  Json cvr_values() {
    const Json view = must("get_cvr", {{"projectId", project}, {"cutoff", "2026-02-28"}}, false);
    std::map<std::string, Json> out;
    for (const auto& row : view["rows"])
      if (!row["billId"].is_null() && (row["value"] != "0.00" || row["applied"] != "0.00"))
        out[row["label"].get<std::string>()] = {row["value"], row["applied"]};
    out["total"] = {view["total"]["value"], view["total"]["applied"], view["valueSource"]};
    return Json(out);
  }

  // Bill by bill, what the statement counts as finally worth: the latest
  // certificate's (IPC 2) values; a bill it holds nothing of is left out.
  Json final_account_values() {
    const Json doc = report("final_account");
    std::map<std::string, Json> out;
    for (const auto& b : doc["blocks"]) {
      if (b["type"] != "table" || b["columns"].size() != 4) continue;
      for (const auto& row : b["rows"])
        if (row[2] != "0.00") out[row[0].get<std::string>()] = row[2];
    }
    return Json(out);
  }

  std::vector<Reader> readers() {
    return {
        {"get_period",
         [this] {
           return Json{issued_detail(paid), issued_detail(certified)};
         }},
        {"the item valuation report",
         [this] {
           return Json{report("ipc_items", {{"periodId", paid}})["blocks"],
                       report("ipc_items", {{"periodId", certified}})["blocks"]};
         }},
        {"the certificate report",
         [this] {
           Json out = Json::array();
           for (const int32_t p : {paid, certified}) {
             const Json doc = report("ipc", {{"periodId", p}});
             out.push_back({doc["currency"], doc["blocks"]});
           }
           return out;
         }},
        {"the certificate workbook",
         [this] {
           return Json{ipc_workbook(paid), ipc_workbook(certified)};
         }},
        {"the calendar workbook", [this] { return calendar_rows(); }},
        {"the forensic comparison",
         [this] {
           return Json{
               must("forensic_compare", {{"periodA", paid}, {"periodB", certified}, {"certified", true}}, false),
               must("forensic_compare", {{"periodA", paid}, {"periodB", certified}, {"certified", false}}, false)};
         }},
        {"the consolidated BoQ", [this] { return consolidated_certified(); }},
        {"the CVR", [this] { return cvr_values(); }},
        {"the backup pack", [this] { return pack_certificates(); }},
        {"the final account statement", [this] { return final_account_values(); }},
        {"the sums statement",
         [this] {
           // IPC 2's figure of each sum, whatever the BoQ's rate is now.
           const Json doc = report("ps_statement", {{"cutoff", "2026-02-28"}});
           Json out = Json::object();
           for (const auto& row : doc["blocks"][0]["rows"]) out[row[0].get<std::string>()] = row[6];
           return out;
         }},
    };
  }
  // Every reader's answer, by name.
  Json read_all() {
    Json out = Json::object();
    for (const Reader& r : readers()) out[r.name] = r.read();
    return out;
  }

  // A road to the BoQ, taken confirmed where it would move what an application
  // sent out values, and what the draft (valued from today's BoQ) shows after it.
  struct Path {
    const char* name;
    std::function<void()> take;
    std::function<void(const Json& draft)> draft_shows;
  };

  Json draft_row(const Json& d, int32_t item) { return item_of(d, item); }

  // A project file of the project with some of its rows marked deleted, merged back.
  void merge_with_deleted(const std::string& table, int32_t id) {
    auto conn = db();
    auto snap = collect_cvz_snapshot(*conn, *load_session(*conn, admin_id), project);
    ASSERT_TRUE(snap.ok()) << snap.error().message;
    TableData& t = snap.value().tables.at(table);
    const size_t id_at = std::find(t.columns.begin(), t.columns.end(), "id") - t.columns.begin();
    const size_t deleted_at = std::find(t.columns.begin(), t.columns.end(), "deleted_at") - t.columns.begin();
    const size_t updated_at = std::find(t.columns.begin(), t.columns.end(), "updated_at") - t.columns.begin();
    for (auto& row : t.rows) {
      if (row.at(id_at) != id) continue;
      row.at(deleted_at) = "2026-06-01T00:00:00+00:00";
      row.at(updated_at) = "2099-01-01T00:00:00+00:00";
    }
    const auto path = dir.path / ("merge" + std::to_string(++files) + ".cvz");
    ASSERT_TRUE(write_cvz(snap.value(), path).ok());
    must("merge_cvz", {{"path", path.string()}, {"projectId", project}, {"force", JsonIn::array()}});
  }

  std::vector<Path> paths() {
    return {
        {"2.01 moved to bill 1",
         [this] {
           must("move_boq_items_to_bill",
                {{"projectId", project}, {"ids", {blinding}}, {"billId", general}, {"confirmIssued", true}});
         },
         [this](const Json& d) { EXPECT_EQ(draft_row(d, blinding)["billId"], general); }},
        {"the move undone",
         [this] {
           must("undo_boq", {{"projectId", project}, {"redo", false}, {"confirmIssued", true}});
         },
         [this](const Json& d) { EXPECT_EQ(draft_row(d, blinding)["billId"], works); }},
        {"bill 2 renumbered",
         [this] {
           must("renumber_bill", {{"projectId", project}, {"billId", works}});
         },
         [this](const Json& d) { EXPECT_EQ(draft_row(d, blinding)["ref"], "001.01"); }},
        {"2.01's reference and description cut",
         [this] {
           must("edit_boq_cells", {{"projectId", project},
                                   {"edits",
                                    {{{"itemId", blinding}, {"field", "ref"}, {"value", ""}},
                                     {{"itemId", blinding}, {"field", "description"}, {"value", ""}}}}});
         },
         [this](const Json& d) { EXPECT_EQ(draft_row(d, blinding)["ref"], ""); }},
        {"2.01, the lump sum and the provisional sum repriced",
         [this] {
           must("edit_boq_cells", {{"projectId", project},
                                   {"edits",
                                    {{{"itemId", blinding}, {"field", "rate"}, {"value", "150"}},
                                     {{"itemId", lump}, {"field", "rate"}, {"value", "4000"}},
                                     {{"itemId", sum}, {"field", "rate"}, {"value", "12000"}}}},
                                   {"confirmIssued", true}});
         },
         [this](const Json& d) { EXPECT_EQ(draft_row(d, blinding)["rate"], "150"); }},
        {"items added by a re-import of the BoQ",
         [this] {
           const auto row = [](const char* bill, const char* ref) {
             return JsonIn{{"billNo", bill}, {"ref", ref},         {"description", "Imported"},
                           {"unit", "m"},    {"qty", "3"},         {"rate", "10"},
                           {"remarks", ""},  {"isSubItem", false}, {"isSummary", false}};
           };
           must("append_boq_rows", {{"projectId", project},
                                    {"billId", nullptr},
                                    {"rows", {row("1", "1.04"), row("2", "2.03"), row("3", "3.01")}}});
         },
         [](const Json& d) {
           EXPECT_EQ(d["items"].size(), 10u);
           EXPECT_EQ(d["bills"].size(), 4u);
         }},
        {"an item only the draft values deleted",
         [this] {
           const int32_t added =
               std::stoi(scalar("SELECT id FROM boq_items WHERE project_id = ?1 AND ref = '3.01'", project));
           quantities(draft, {qty(added, "sub", "1")});
           must("delete_boq_items", {{"projectId", project}, {"ids", {added}}});
         },
         [](const Json& d) { EXPECT_EQ(d["items"].size(), 9u); }},
        {"the contract's type, materials on site and signing date changed",
         [this] {
           Json terms = must("get_terms", {{"projectId", project}}, false);
           terms["contractType"] = "lumpsum";
           terms["mosPct"] = "35";
           terms["signed"] = "2026-01-20";
           must("update_terms", {{"projectId", project}, {"terms", terms}, {"confirmIssued", true}});
         },
         nullptr},
        {"the project's currency changed",
         [this] {
           JsonIn input = project_input("IC-" + std::to_string(contracts));
           input["currency"] = "USD";
           must("update_project", {{"id", project}, {"input", input}, {"confirmIssued", true}});
         },
         nullptr},
        {"bill 1 renamed",
         [this] {
           must("update_bill", {{"billId", general},
                                {"bill",
                                 {{"no", "1"},
                                  {"name", "Substructure"},
                                  {"kind", scalar("SELECT kind FROM bills WHERE id = ?1", general)},
                                  {"pay", nullptr},
                                  {"methodOfMeasurement", ""},
                                  {"notes", ""},
                                  {"rule", nullptr}}}});
         },
         [](const Json& d) { EXPECT_EQ(d["bills"][0]["name"], "Substructure"); }},
        {"a merged file marking 2.01 deleted", [this] { merge_with_deleted("boq_items", blinding); }, nullptr},
        {"a merged file marking bill 2 deleted", [this] { merge_with_deleted("bills", works); }, nullptr},
    };
  }

  int32_t general = 0, works = 0;
  int32_t site = 0, lump = 0, sum = 0, heading = 0, blinding = 0, footing = 0, variation = 0;
  int32_t paid = 0, certified = 0, submitted = 0, draft = 0;
  int contracts = 0, files = 0;
};

}  // namespace corvane::testing
