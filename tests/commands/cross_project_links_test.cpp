// Links between records of different projects, and reads of a project that
// does not exist, through the dispatcher: a link to another project's bill or
// item, or another project's item in a list of items, is refused with nothing
// stored rather than dropped, and a missing project is said to be missing
// rather than answered as an empty one.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "commands/command_table.h"
#include "support/subcontract_fixture.h"

namespace corvane::testing {
namespace {

class CrossProjectLinksTest : public SubcontractFixture {
 protected:
  void SetUp() override {
    SubcontractFixture::SetUp();
    other = create_project("O-1");
    other_bill = add_bill({.no = "9", .project = other});
    item_text.named_by_ref = true;
    other_item = add_item({.bill = other_bill, .ref = "9.1", .qty = "1", .rate = "1"});
    own_item = add_item({.bill = bill, .ref = "1.1", .qty = "1", .rate = "1"});
  }
  // The rows of every table and their times of change, and the projects'
  // versions: what a refused call leaves as it was.
  std::string every_table() {
    std::string out;
    std::vector<std::string> tables;
    {
      auto conn = db();
      auto st =
          conn->query("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name");
      EXPECT_TRUE(st.ok());
      while (st.ok() && st->step().value()) tables.push_back(st->text(0));
    }
    for (const auto& t : tables) out += t + "=" + scalar("SELECT COUNT(*) FROM \"" + t + "\"") + " ";
    for (const char* t : {"rate_library", "productivity_library", "baselines", "quote_packages"})
      out += scalar(std::string("SELECT group_concat(updated_at || IFNULL(deleted_at, '')) FROM ") + t);
    out += scalar("SELECT group_concat(updated_at) FROM filters");
    return out + scalar("SELECT group_concat(version) FROM projects");
  }
  int32_t other = 0, other_bill = 0, other_item = 0, own_item = 0;
};

TEST_F(CrossProjectLinksTest, ALinkToAnotherProjectsBillOrItemIsRefusedAndNothingIsStored) {
  auto package = call("save_quote_package", {{"projectId", project},
                                             {"version", version()},
                                             {"input", {{"name", "Steel"}, {"notes", ""}, {"status", "open"}}}});
  ASSERT_TRUE(is_ok(package)) << message_of(package);
  const int32_t package_id = package.value.get<int32_t>();
  auto quote_line = [&](int32_t item) {
    return call(
        "save_quote_line",
        {{"packageId", package_id},
         {"version", version()},
         {"line",
          {{"itemId", item}, {"description", "Beams"}, {"unit", "t"}, {"qty", "2"}, {"rates", Json::array()}}}});
  };
  auto stage = [&](int32_t item) {
    return call("save_stage", {{"projectId", project},
                               {"version", version()},
                               {"stage",
                                {{"id", nullptr},
                                 {"name", "Concept"},
                                 {"sharePct", "10"},
                                 {"boqItemId", item},
                                 {"amount", "0.00"},
                                 {"progressPct", "0"},
                                 {"earned", "0.00"},
                                 {"claimedInIpc", false},
                                 {"deliverables", Json::array()}}}});
  };
  auto mapping = [&](int32_t bill_id) {
    return call("save_schedule_mapping", {{"projectId", project},
                                          {"version", version()},
                                          {"mapBy", "wbs"},
                                          {"codeType", ""},
                                          {"map", Json::array({{{"billId", bill_id}, {"keys", {"A"}}}})}});
  };
  auto item_after = [&](int32_t after) {
    return call("add_boq_item", {{"projectId", project},
                                 {"version", version()},
                                 {"item",
                                  {{"billId", bill},
                                   {"afterId", after},
                                   {"ref", "1.2"},
                                   {"description", "Formwork"},
                                   {"unit", "m2"},
                                   {"qty", "1"},
                                   {"rate", "1"},
                                   {"isSummary", false}}}});
  };
  auto replace_in = [&](int32_t item) {
    return call("find_replace_boq", {{"projectId", project},
                                     {"version", version()},
                                     {"request",
                                      {{"find", "Item"},
                                       {"replace", "Line"},
                                       {"fields", {"description"}},
                                       {"matchCase", false},
                                       {"wholeCell", false},
                                       {"itemIds", {item}}}}});
  };
  auto quote_items = [&](int32_t item) {
    return call("add_quote_items", {{"packageId", package_id}, {"version", version()}, {"itemIds", {own_item, item}}});
  };
  auto library = [&](int32_t item) {
    return call("add_items_to_library", {{"projectId", project}, {"itemIds", {item}}});
  };
  auto suggestions = [&](int32_t item) {
    return call("suggest_rates", {{"projectId", project}, {"itemIds", {item}}, {"minConfidence", 0}});
  };
  struct Case {
    const char* what;
    std::function<Envelope()> call;
    std::string message;
    const char* stored;  // rows of the record, counted after the refusal
  };
  const std::vector<Case> cases = {
      {"quote line", [&] { return quote_line(other_item); }, "BOQ item not found.", "SELECT COUNT(*) FROM quote_lines"},
      {"stage", [&] { return stage(other_item); }, "BOQ item not found.", "SELECT COUNT(*) FROM eng_stages"},
      {"mapping", [&] { return mapping(other_bill); }, "Bill not found.", "SELECT COUNT(*) FROM schedule_mapping"},
      {"item after", [&] { return item_after(other_item); }, "BOQ item not found.",
       "SELECT COUNT(*) FROM boq_items WHERE ref = '1.2'"},
      {"find and replace", [&] { return replace_in(other_item); }, "BOQ item not found.",
       "SELECT COUNT(*) FROM boq_items WHERE description LIKE 'Line%'"},
      {"quotation items", [&] { return quote_items(other_item); }, "BOQ item not found.",
       "SELECT COUNT(*) FROM quote_lines"},
      {"rate library", [&] { return library(other_item); }, "BOQ item not found.", "SELECT COUNT(*) FROM rate_library"},
      {"rate suggestions", [&] { return suggestions(other_item); }, "BOQ item not found.",
       "SELECT COUNT(*) FROM rate_library"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t v = version();
    const Envelope e = c.call();
    EXPECT_EQ(kind_of(e), "notFound");
    EXPECT_EQ(message_of(e), c.message);
    EXPECT_EQ(count(c.stored), 0);
    EXPECT_EQ(version(), v);
  }
  // The project's own item and bill are taken.
  EXPECT_TRUE(is_ok(quote_line(own_item)));
  EXPECT_TRUE(is_ok(stage(own_item)));
  EXPECT_TRUE(is_ok(mapping(bill)));
  EXPECT_TRUE(is_ok(item_after(own_item)));
  EXPECT_TRUE(is_ok(replace_in(own_item)));
  EXPECT_TRUE(is_ok(quote_items(own_item)));
  EXPECT_TRUE(is_ok(library(own_item)));
  EXPECT_TRUE(is_ok(suggestions(own_item)));
}

TEST_F(CrossProjectLinksTest, AProjectThatDoesNotExistIsNotFound) {
  const int32_t missing = 4242;
  struct Case {
    const char* command;
    JsonIn args;
  };
  const std::vector<Case> cases = {
      {"list_register", {{"projectId", missing}, {"register", "risk"}}},
      {"list_variations", {{"projectId", missing}}},
      {"get_eng", {{"projectId", missing}}},
      {"build_eng_bill", {{"projectId", missing}, {"version", 1}}},
      {"add_code_type", {{"projectId", missing}, {"name", "Trade"}}},
      {"add_udf", {{"projectId", missing}, {"name", "Colour"}, {"kind", "text"}, {"options", Json::array()}}},
      {"create_baseline", {{"projectId", missing}, {"name", "Contract"}}},
      {"delete_baseline", {{"projectId", missing}, {"baselineId", 1}}},
      {"set_project_members", {{"id", missing}, {"userIds", Json::array()}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const Envelope e = call(c.command, c.args);
    EXPECT_EQ(kind_of(e), "notFound");
    EXPECT_EQ(message_of(e), "Project not found.");
  }
}

// Every id field that names a row of the command's project, sent with an id
// no row has and with another project's, and every save and delete of a
// record given the id of one that is not there: refused in words, and
// nothing is written, the audit and the project's version included. Where a
// list of ids skips those that name nothing, the skip is kept.
TEST_F(CrossProjectLinksTest, AnIdThatNamesNothingOfTheProjectIsRefusedAndNothingIsWritten) {
  constexpr int32_t kNone = 999999;
  const std::string now = now_timestamp();
  const int32_t package = insert(
      "INSERT INTO quote_packages (uuid, project_id, name, created_at, updated_at) VALUES (?1, ?2, 'Steel', ?3, ?3)",
      new_ulid(), project, now);
  const int32_t other_package = insert(
      "INSERT INTO quote_packages (uuid, project_id, name, created_at, updated_at) VALUES (?1, ?2, 'Steel', ?3, ?3)",
      new_ulid(), other, now);
  const int32_t other_supplier =
      insert("INSERT INTO quote_suppliers (package_id, name) VALUES (?1, 'Rebar Co')", other_package);
  const int32_t other_analysis = insert(
      "INSERT INTO rate_analyses (uuid, project_id, item_id, version, title, created_by, created_at, updated_at) "
      "VALUES (?1, ?2, ?3, 1, 'Theirs', ?4, ?5, ?5)",
      new_ulid(), other, other_item, admin_id, now);
  const int32_t deleted_rate = insert(
      "INSERT INTO rate_library (uuid, description, rate_s, created_at, updated_at, deleted_at) "
      "VALUES (?1, 'Old', 0, ?2, ?2, ?2)",
      new_ulid(), now);
  const auto rate = [](int32_t id) {
    return JsonIn{{"rate",
                   {{"id", id},
                    {"code", "R"},
                    {"description", "Wall"},
                    {"unit", "m2"},
                    {"rate", "5"},
                    {"currency", "SAR"},
                    {"source", ""},
                    {"tags", ""}}}};
  };
  const auto line = [&](int32_t item) {
    return JsonIn{
        {"packageId", package},
        {"version", version()},
        {"line", {{"itemId", item}, {"description", "Beams"}, {"unit", "t"}, {"qty", "2"}, {"rates", Json::array()}}}};
  };
  const auto stage = [&](int32_t item) {
    return JsonIn{{"projectId", project},
                  {"version", version()},
                  {"stage",
                   {{"id", nullptr},
                    {"name", "Concept"},
                    {"sharePct", "10"},
                    {"boqItemId", item},
                    {"amount", "0.00"},
                    {"progressPct", "0"},
                    {"earned", "0.00"},
                    {"claimedInIpc", false},
                    {"deliverables", Json::array()}}}};
  };
  const auto mapping = [&](int32_t bill_id) {
    return JsonIn{{"projectId", project},
                  {"version", version()},
                  {"mapBy", "wbs"},
                  {"codeType", ""},
                  {"map", Json::array({{{"billId", bill_id}, {"keys", {"A"}}}})}};
  };
  const auto analysis = [&](int32_t source) {
    return JsonIn{{"projectId", project}, {"version", version()}, {"itemId", own_item}, {"copyFrom", source}};
  };
  const auto new_package = [&](int32_t recommended) {
    return JsonIn{{"projectId", project},
                  {"version", version()},
                  {"input", {{"name", "Tiles"}, {"notes", ""}, {"status", "open"}, {"recommended", recommended}}}};
  };
  const auto saved_package = [&](int32_t recommended) {
    return JsonIn{
        {"projectId", project},
        {"version", version()},
        {"input",
         {{"id", package}, {"name", "Steel"}, {"notes", ""}, {"status", "open"}, {"recommended", recommended}}}};
  };
  struct Case {
    std::string what, command;
    std::function<JsonIn()> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"a quote line's unknown item", "save_quote_line", [&] { return line(kNone); }, "BOQ item not found."},
      {"a stage's unknown item", "save_stage", [&] { return stage(kNone); }, "BOQ item not found."},
      {"a mapping's unknown bill", "save_schedule_mapping", [&] { return mapping(kNone); }, "Bill not found."},
      {"a copy of an unknown analysis", "new_rate_analysis", [&] { return analysis(kNone); },
       "Rate analysis not found."},
      {"a copy of another project's analysis", "new_rate_analysis", [&] { return analysis(other_analysis); },
       "Rate analysis not found."},
      {"a new package's supplier", "save_quote_package", [&] { return new_package(kNone); }, "Supplier not found."},
      {"an unknown supplier", "save_quote_package", [&] { return saved_package(kNone); }, "Supplier not found."},
      {"another project's supplier", "save_quote_package", [&] { return saved_package(other_supplier); },
       "Supplier not found."},
      {"a missing rate", "save_library_rate", [&] { return rate(kNone); }, "Rate not found."},
      {"a deleted rate", "save_library_rate", [&] { return rate(deleted_rate); }, "Rate not found."},
      {"deleting a missing rate", "delete_library_rate",
       [&] {
         return JsonIn{{"id", kNone}};
       },
       "Rate not found."},
      {"a missing productivity entry", "save_productivity",
       [&] {
         return JsonIn{{"entry",
                        {{"id", kNone},
                         {"activity", "Blockwork"},
                         {"unit", "m2"},
                         {"resource", ""},
                         {"output", "10"},
                         {"per", "day"},
                         {"notes", ""}}}};
       },
       "Productivity entry not found."},
      {"deleting a missing productivity entry", "delete_productivity",
       [&] {
         return JsonIn{{"id", kNone}};
       },
       "Productivity entry not found."},
      {"deleting a missing layout", "delete_layout",
       [&] {
         return JsonIn{{"projectId", project}, {"id", kNone}};
       },
       "Layout not found."},
      {"a missing filter", "save_filter",
       [&] {
         return JsonIn{{"filter", {{"id", kNone}, {"name", "Mine"}, {"rules", R"({"rules":[]})"}}}};
       },
       "Filter not found."},
      {"deleting a missing filter", "delete_filter",
       [&] {
         return JsonIn{{"id", kNone}};
       },
       "Filter not found."},
      {"deleting a missing baseline", "delete_baseline",
       [&] {
         return JsonIn{{"projectId", project}, {"baselineId", kNone}};
       },
       "Baseline not found."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = every_table();
    const Envelope e = call(c.command, c.args());
    EXPECT_EQ(kind_of(e), "notFound") << message_of(e);
    EXPECT_EQ(message_of(e), c.message);
    EXPECT_EQ(every_table(), before);
  }
  // The skips a list of ids keeps: an id that names nothing is passed over.
  EXPECT_TRUE(is_ok(call("add_quote_items", {{"packageId", package}, {"version", version()}, {"itemIds", {kNone}}})));
  EXPECT_TRUE(is_ok(call("add_items_to_library", {{"projectId", project}, {"itemIds", {kNone}}})));
}

// Whether a whole-number field names a row: its key says so ("id",
// "itemId", "itemIds"), or it is one of the few named for their role.
bool names_a_row(const ArgNumber& n) {
  const std::string& k = n.key;
  if (k == "id" || k == "ids" || k == "copyFrom" || k == "recommended" || k == "periodA" || k == "periodB") return true;
  return k.ends_with("Id") || k.ends_with("Ids");
}

// The same table, made from the command table: every field of every command
// that names a row, sent with an id no row has and, where the fixture holds
// one, with another project's; the other ids of the call name the project's
// own rows. The call is refused in words and writes nothing. The calls that
// are answered otherwise are listed below with the reason. A command that
// only reads, or runs as a job, writes nothing when it is answered.
TEST_F(CrossProjectLinksTest, EveryIdFieldOfTheCommandTableNamesARowOfItsProject) {
  constexpr int32_t kNone = 999999;
  const std::string now = now_timestamp();
  const auto package_of = [&](int32_t p) {
    return insert(
        "INSERT INTO quote_packages (uuid, project_id, name, created_at, updated_at) VALUES (?1, ?2, 'Steel', ?3, ?3)",
        new_ulid(), p, now);
  };
  const int32_t package = package_of(project), other_package = package_of(other);
  const auto supplier_of = [&](int32_t pk) {
    return insert("INSERT INTO quote_suppliers (package_id, name) VALUES (?1, 'Rebar Co')", pk);
  };
  const auto analysis_of = [&](int32_t p, int32_t item) {
    return insert(
        "INSERT INTO rate_analyses (uuid, project_id, item_id, version, title, created_by, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, 1, 'Walls', ?4, ?5, ?5)",
        new_ulid(), p, item, admin_id, now);
  };
  const auto period_of = [&](int32_t p) {
    return insert(
        "INSERT INTO periods (uuid, project_id, no, cutoff, created_at, updated_at) "
        "VALUES (?1, ?2, 1, '2025-01-31', ?3, ?3)",
        new_ulid(), p, now);
  };
  const auto type_of = [&](int32_t p) {
    return insert(
        "INSERT INTO code_types (uuid, project_id, name, created_at, updated_at) VALUES (?1, ?2, 'Zone', ?3, ?3)",
        new_ulid(), p, now);
  };
  const auto value_of = [&](int32_t type) {
    return insert("INSERT INTO code_values (uuid, type_id, code, created_at, updated_at) VALUES (?1, ?2, 'Z1', ?3, ?3)",
                  new_ulid(), type, now);
  };
  const auto stage_of = [&](int32_t p) {
    return insert(
        "INSERT INTO eng_stages (uuid, project_id, name, created_at, updated_at) VALUES (?1, ?2, 'Concept', ?3, ?3)",
        new_ulid(), p, now);
  };
  const auto baseline_of = [&](int32_t p) {
    return insert(
        "INSERT INTO baselines (uuid, project_id, name, created_at, updated_at) VALUES (?1, ?2, 'Tender', ?3, ?3)",
        new_ulid(), p, now);
  };
  const auto udf_of = [&](int32_t p) {
    return insert(
        "INSERT INTO udfs (uuid, project_id, name, type, created_at, updated_at) VALUES (?1, ?2, 'F', 'text', ?3, ?3)",
        new_ulid(), p, now);
  };
  const int32_t own_type = type_of(project), other_type = type_of(other);
  const int32_t own_analysis = analysis_of(project, own_item);
  const int32_t other_analysis = analysis_of(other, other_item);
  const int32_t own_supplier = supplier_of(package), other_supplier = supplier_of(other_package);
  // The rows a key names: the project's own and another project's (0: none
  // such, the key names a row of the workspace).
  struct Named {
    int32_t own, theirs;
  };
  const std::map<std::string, Named> rows = {
      {"projectId", {project, other}},
      {"billId", {bill, other_bill}},
      {"itemId", {own_item, other_item}},
      {"boqItemId", {own_item, other_item}},
      {"afterId", {own_item, other_item}},
      {"itemIds", {own_item, other_item}},
      {"packageId", {package, other_package}},
      {"supplierId", {own_supplier, other_supplier}},
      {"recommended", {own_supplier, other_supplier}},
      {"analysisId", {own_analysis, other_analysis}},
      {"copyFrom", {own_analysis, other_analysis}},
      {"periodId", {period_of(project), period_of(other)}},
      {"typeId", {own_type, other_type}},
      {"valueId", {value_of(own_type), value_of(other_type)}},
      {"stageId", {stage_of(project), stage_of(other)}},
      {"baselineId", {baseline_of(project), baseline_of(other)}},
      {"udfId", {udf_of(project), udf_of(other)}},
      {"subcontractId", {add_subcontract({}), add_subcontract({.ref = "SC-9", .project = other})}},
      {"userId", {admin_id, 0}},
      {"epsNodeId", {root_node, 0}},
  };
  const auto set = [](Json& args, const ArgNumber& n, int32_t id) {
    args[Json::json_pointer(n.pointer)] = n.list ? Json::array({id}) : Json(id);
  };
  std::vector<std::string> answered;
  size_t fields = 0;
  for (const CommandSpec& spec : command_table()) {
    if (spec.reads || spec.mode == Mode::Async) continue;
    const ArgSample sample = spec.sample_args();
    for (const ArgNumber& probed : sample.numbers) {
      if (!names_a_row(probed)) continue;
      ++fields;
      // Another project's row is foreign only to a call that names rows of
      // the project besides it; a record named by its id alone is of its
      // own project, and a project id alone names the project to work on.
      const bool names_others = std::any_of(sample.numbers.begin(), sample.numbers.end(), [&](const ArgNumber& n) {
        return n.pointer != probed.pointer && rows.count(n.key) != 0;
      });
      std::vector<std::pair<std::string, int32_t>> sent = {{"an unknown id", kNone}};
      if (auto it = rows.find(probed.key); it != rows.end() && it->second.theirs && names_others)
        sent.push_back({"another project's id", it->second.theirs});
      for (const auto& [what, id] : sent) {
        Json args = sample.args;
        for (const ArgNumber& n : sample.numbers) {
          if (n.key == "version") set(args, n, version());
          if (auto it = rows.find(n.key); it != rows.end()) set(args, n, it->second.own);
          // A record's own id left out: a new record, whose links are probed.
          if (n.key == "id" && !n.list && n.pointer.find('/', 1) != std::string::npos)
            args[Json::json_pointer(n.pointer)] = nullptr;
        }
        set(args, probed, id);
        const std::string before = every_table();
        const Envelope e = call(std::string(spec.name), JsonIn::parse(args.dump()));
        const std::string where = std::string(spec.name) + " " + probed.pointer + ", " + what;
        if (is_ok(e))
          answered.push_back(where);
        else if (every_table() != before)
          answered.push_back(where + ": refused, but wrote");
        else if (kind_of(e) == "internal" || message_of(e).find("constraint failed") != std::string::npos)
          answered.push_back(where + ": " + message_of(e));
      }
    }
  }
  EXPECT_GT(fields, 0u);
  // The skips kept: an unknown id in a list of items to add to a quotation
  // package or to the rate library, or to limit a find and replace to, is
  // passed over, as an id of a deleted item is.
  std::vector<std::string> expected = {
      "find_replace_boq /request/itemIds, an unknown id",
      "add_items_to_library /itemIds, an unknown id",
      "add_quote_items /itemIds, an unknown id",
      // Answered with their jobs, which fail in words ("EPS node not found."
      // as the project is made, "Project not found." before the schedule is
      // read) and store nothing of the file.
      "start_project_from_documents /input/epsNodeId, an unknown id",
      "start_xer_import /projectId, an unknown id",
  };
  std::sort(answered.begin(), answered.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(answered, expected) << [&] {
    std::string out;
    for (const auto& a : answered) out += "\n  " + a;
    return out;
  }();
}

}  // namespace
}  // namespace corvane::testing
