// Links between records of different projects, and reads of a project that
// does not exist, through the dispatcher: a link to another project's bill or
// item, or another project's item in a list of items, is refused with nothing
// stored rather than dropped, and a missing project is said to be missing
// rather than answered as an empty one.
#include <gtest/gtest.h>

#include <functional>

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

}  // namespace
}  // namespace corvane::testing
