// Code types and values, user-defined fields and resources through the
// commands: the name rule, the duplicate and kind messages, the access order,
// and deletions that take item assignments with them or leave nothing done.
#include <string>

#include "support/codes_fixture.h"

namespace corvane::testing {
namespace {

// Calls the code type, code value, field and resource commands and checks the replies together
// with the rows they leave behind. A type is created first, its id is needed for values, and
// assign then ties a value to an item straight in boq_item_codes, since the deletions under test
// have to clear those links. Records made without a project id belong to the workspace and reach
// the items of both projects, so several tests place an item in each. Access tests make their
// records as the administrator and then repeat the calls as users who each lack one requirement.
class CodeTypes : public CodesFixture {
 protected:
  // With no project id the argument is left out altogether, which makes the type workspace-wide. A
  // failed call is recorded and gives 0, so later calls in the same test may then fail as well.
  int32_t add_type(std::optional<int32_t> project_id, const std::string& name) {
    JsonIn args = {{"name", name}};
    if (project_id) args["projectId"] = *project_id;
    auto r = call("add_code_type", args);
    EXPECT_TRUE(is_ok(r)) << message_of(r);
    return is_ok(r) ? r.value.get<int32_t>() : 0;
  }
  // Returns the envelope unchecked for the cases where a refusal is expected; value_id wraps it
  // where the value has to exist.
  Envelope add_value(int32_t type, const std::string& code, const std::string& description = "") {
    return call("add_code_value", {{"typeId", type}, {"code", code}, {"description", description}});
  }
  int32_t value_id(int32_t type, const std::string& code) {
    auto r = add_value(type, code);
    EXPECT_TRUE(is_ok(r)) << message_of(r);
    return is_ok(r) ? r.value.get<int32_t>() : 0;
  }
  // Writes the link directly, so nothing checks that the value belongs to the type or that both
  // fit the item's project; the caller has to pass a consistent triple.
  void assign(int32_t item, int32_t type, int32_t value) {
    insert("INSERT INTO boq_item_codes (item_id, type_id, value_id) VALUES (?1, ?2, ?3)", item, type, value);
  }
  Json list(int32_t project_id) {
    auto r = call("list_code_types", {{"projectId", project_id}});
    EXPECT_TRUE(is_ok(r)) << message_of(r);
    return r.value;
  }
};

// Repeats whole strings, not single bytes, so a letter that takes two bytes in UTF-8 can be
// repeated by count of characters.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The accepted names are read back from the table, because the reply holds just the id and would
// not show what trimming did. The blanks trimmed include the no-break space and the ideographic
// space, while the two spaces inside "Zone  A" stay. 120 Arabic letters take 240 bytes and still
// pass, so the limit cannot be a byte count; 121 letters are refused even when blanks surround
// them.
TEST_F(CodeTypes, NamesAreTrimmedAndCountedInCharacters) {
  struct Case {
    std::string name;
    std::optional<std::string> stored;  // none: refused
  } cases[] = {
      {" \t\n ", std::nullopt},
      {"\u00a0 Zone  A \u3000", "Zone  A"},
      {repeat("x", 120), repeat("x", 120)},
      {" " + repeat("x", 121) + " ", std::nullopt},
      {repeat("\u0628", 120), repeat("\u0628", 120)},
  };
  for (const auto& c : cases) {
    auto r = call("add_code_type", {{"projectId", project}, {"name", c.name}});
    // A refused case has no id to look up, so the loop goes on before the stored name is read.
    if (!c.stored) {
      EXPECT_EQ(kind_of(r), "invalid");
      EXPECT_EQ(message_of(r), "Code type name is required (120 characters at most).");
      continue;
    }
    ASSERT_TRUE(is_ok(r)) << message_of(r);
    EXPECT_EQ(scalar("SELECT name FROM code_types WHERE id = ?1", r.value.get<int32_t>()), *c.stored);
  }
  // Renaming applies the same rule to a blank name but words the refusal differently from adding.
  const int32_t type = add_type(project, "Zone");
  auto r = call("rename_code_type", {{"typeId", type}, {"name", "  "}});
  EXPECT_EQ(message_of(r), "Name is required (120 characters at most).");
}

// Takes the duplicate rule through its limits one by one: letter case, another type, letters
// outside ASCII, a deleted value, and an update.
TEST_F(CodeTypes, DuplicateCodesIgnoreAsciiCaseAmongLiveValuesOfOneType) {
  const int32_t zone = add_type(project, "Zone");
  const int32_t trade = add_type(project, "Trade");
  const int32_t abc = value_id(zone, "abc");

  // " ABC " is trimmed and folded before the comparison, so it meets the stored "abc".
  auto dup = add_value(zone, " ABC ");
  EXPECT_EQ(kind_of(dup), "invalid");
  EXPECT_EQ(message_of(dup), "This code already exists in the code type.");
  EXPECT_TRUE(is_ok(add_value(trade, "ABC"))) << "another type may hold the same code";

  value_id(zone, "\u00e9");
  EXPECT_TRUE(is_ok(add_value(zone, "\u00c9"))) << "only ASCII letters are folded";

  // Deleting "abc" frees its code, since deleted values do not count as duplicates. The new value
  // gets the description trimmed, just as codes are.
  ASSERT_TRUE(is_ok(call("delete_code_value", {{"valueId", abc}})));
  auto again = add_value(zone, "ABC", "  Ground floor ");
  ASSERT_TRUE(is_ok(again)) << message_of(again);
  EXPECT_EQ(scalar("SELECT description FROM code_values WHERE id = ?1", again.value.get<int32_t>()), "Ground floor");

  // An update is not tested for duplicates.
  EXPECT_TRUE(is_ok(
      call("update_code_value", {{"valueId", again.value.get<int32_t>()}, {"code", "\u00e9"}, {"description", ""}})));
  EXPECT_EQ(message_of(add_value(zone, " ")), "Code is required (120 characters at most).");
}

// The types are created in an order unlike the expected one, so creation order cannot pass for
// sorting. The type of the other project and the deleted one must both be missing, which leaves
// three.
TEST_F(CodeTypes, ListHoldsWorkspaceTypesFirstThenTheProjectsInByteOrder) {
  const int32_t mine_lower = add_type(project, "alpha");
  const int32_t mine_upper = add_type(project, "Zeta");
  add_type(other_project, "Elsewhere");
  const int32_t global = add_type(std::nullopt, "Trade");
  const int32_t deleted = add_type(project, "Gone");
  ASSERT_TRUE(is_ok(call("delete_code_type", {{"typeId", deleted}})));
  const int32_t parent = value_id(mine_upper, "B");
  ASSERT_TRUE(is_ok(
      call("add_code_value", {{"typeId", mine_upper}, {"parentId", parent}, {"code", "A"}, {"description", "d"}})));

  Json types = list(project);
  ASSERT_EQ(types.size(), 3u);
  EXPECT_EQ(types[0]["id"], global);
  EXPECT_TRUE(types[0]["projectId"].is_null());
  // "Zeta" comes before "alpha" because upper-case letters have lower byte values than lower-case
  // ones: Z is 90 and a is 97. A sort that ignored case would swap the two.
  EXPECT_EQ(types[1]["id"], mine_upper);
  EXPECT_EQ(types[2]["id"], mine_lower);
  // A type without values still carries an empty array, so a reader of the list need not handle
  // null.
  EXPECT_EQ(types[2]["values"], Json::array());
  // Values come as a flat list ordered by code, not as a tree: child "A" stands before its parent
  // "B" and refers to it through parentId.
  const Json& values = types[1]["values"];
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0]["code"], "A");
  EXPECT_EQ(values[0]["parentId"], parent);
  // Position 1 is directly after the opening brace, so id must be the first key. Sorted keys would
  // put code there.
  EXPECT_EQ(values[0].dump().find("\"id\""), 1u) << "keys in record order: " << values[0].dump();
  EXPECT_TRUE(values[1]["parentId"].is_null());
}

// Uses a workspace-wide type with items in two projects, and a second type on one of the same
// items to show that the deletion is limited to its own links.
TEST_F(CodeTypes, DeletingATypeDropsItsAssignmentsInEveryProjectAndIsAudited) {
  const int32_t global = add_type(std::nullopt, "Trade");
  const int32_t keep = add_type(project, "Zone");
  const int32_t v = value_id(global, "EL");
  const int32_t z = value_id(keep, "Z1");
  const int32_t a = add_item({.bill = add_bill("1"), .ref = "1.1"});
  const int32_t b = add_item({.bill = add_bill({.no = "1", .project = other_project}), .ref = "1.1"});
  assign(a, global, v);
  assign(b, global, v);
  assign(a, keep, z);

  // The two links of the deleted type go, one from each project, while the item's link to the
  // other type stays. The value row itself is not marked as deleted; it becomes unreachable
  // through its type.
  ASSERT_TRUE(is_ok(call("delete_code_type", {{"typeId", global}})));
  EXPECT_EQ(count("SELECT COUNT(*) FROM boq_item_codes WHERE type_id = ?1", global), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM boq_item_codes WHERE type_id = ?1", keep), 1);
  EXPECT_EQ(scalar("SELECT deleted_at IS NULL FROM code_values WHERE id = ?1", v), "1");
  // The two events are the creation and the deletion. Both have no project, because the type
  // belongs to none.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_events WHERE entity = 'code_type' AND entity_id = ?1 AND "
                  "project_id IS NULL",
                  global),
            2);
  EXPECT_EQ(message_of(call("delete_code_type", {{"typeId", global}})), "Code type not found.");
  EXPECT_EQ(message_of(call("rename_code_type", {{"typeId", global}, {"name", "X"}})), "Code type not found.");
  EXPECT_EQ(message_of(add_value(global, "X")), "Code type not found.");
  // The value is still live in its table, but the command looks at its type too and gives the
  // type's refusal. An id without any value gets the shorter message instead.
  EXPECT_EQ(message_of(call("delete_code_value", {{"valueId", v}})), "Code type not found.");
  EXPECT_EQ(message_of(call("delete_code_value", {{"valueId", 9999}})), "Not found.");
}

// Both deletions have to clear the links, so one trigger on boq_item_codes can stop either. The
// trigger fires per row, so without the assigned item it would never run and the deletions would
// succeed.
TEST_F(CodeTypes, ADeletionThatCannotFinishLeavesTypeValueAndAssignmentsInPlace) {
  const int32_t type = add_type(project, "Zone");
  const int32_t v = value_id(type, "Z1");
  const int32_t item = add_item({.bill = add_bill("1"), .ref = "1.1"});
  assign(item, type, v);
  refuse("BEFORE DELETE ON boq_item_codes");

  // The value deletion is tried first and must leave the link in place, or the type deletion that
  // follows would have no row left to trip over.
  EXPECT_EQ(kind_of(call("delete_code_value", {{"valueId", v}})), "database");
  EXPECT_EQ(scalar("SELECT deleted_at IS NULL FROM code_values WHERE id = ?1", v), "1");
  EXPECT_EQ(kind_of(call("delete_code_type", {{"typeId", type}})), "database");
  EXPECT_EQ(scalar("SELECT deleted_at IS NULL FROM code_types WHERE id = ?1", type), "1");
  EXPECT_EQ(count("SELECT COUNT(*) FROM boq_item_codes"), 1);
  // The failed attempts must leave no audit event either, as it would report a deletion that did
  // not happen.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_events WHERE action = 'delete'"), 0);
}

TEST_F(CodeTypes, AccessFollowsTheWindowAndTheTypesProject) {
  // Each user fails for a different reason. The reader is a member without the codes right, the
  // viewer is a member whose role would do but whose edition is read-only, and the outsider has
  // the role but no membership.
  const int32_t reader = add_user({"payment", {"payment"}});  // boq write, no codes
  const int32_t viewer = add_user({"viewer", {"estimator"}, "viewer"});
  const int32_t outsider = add_user({"estimator", {"estimator"}});  // codes write, no membership
  add_member(project, reader);
  add_member(project, viewer);
  const int32_t mine = add_type(project, "Zone");
  const int32_t global = add_type(std::nullopt, "Trade");

  EXPECT_TRUE(is_ok(as_user(reader, "list_code_types", {{"projectId", project}})));
  EXPECT_EQ(message_of(as_user(reader, "add_code_type", {{"projectId", project}, {"name", "X"}})),
            "You do not have permission to do this.");
  EXPECT_EQ(message_of(as_user(viewer, "add_code_value", {{"typeId", mine}, {"code", "X"}, {"description", ""}})),
            "This edition is read-only.");
  EXPECT_EQ(message_of(as_user(outsider, "rename_code_type", {{"typeId", mine}, {"name", "X"}})),
            "You are not a member of this project.");
  EXPECT_EQ(message_of(as_user(outsider, "list_code_types", {{"projectId", project}})),
            "You are not a member of this project.");
  // A workspace-wide type needs no membership. Deleting tells nothing of ids one may not see: the
  // window's access first for any id, then a non-member hears the same for a real type as for a missing one.
  EXPECT_TRUE(is_ok(as_user(outsider, "rename_code_type", {{"typeId", global}, {"name", "Trades"}})));
  for (int32_t id : {mine, 9999}) {
    EXPECT_EQ(message_of(as_user(reader, "delete_code_type", {{"typeId", id}})),
              "You do not have permission to do this.");
    EXPECT_EQ(message_of(as_user(outsider, "delete_code_type", {{"typeId", id}})), "Code type not found.");
  }
}

// ---- user-defined fields ----

TEST_F(CodeTypes, FieldKindsOptionsAndNamesAreCheckedInThatOrder) {
  // Cases with two faults at once reveal the order of the checks. An empty name with kind "Number"
  // gets the message about the kind, and an empty name with a list of blank options gets the one
  // about options, so the name is tested last. The kind must match exactly, with no trimming or
  // folding: "TEXT" and "date " are both refused.
  struct Case {
    std::string name;
    std::string kind;
    std::vector<std::string> options;
    std::string message;  // "ok" when accepted
  } cases[] = {
      {"F", "List", {"a"}, "Type must be text, number, date or list."},
      {"F", "TEXT", {}, "Type must be text, number, date or list."},
      {"F", "date ", {}, "Type must be text, number, date or list."},
      {"", "Number", {}, "Type must be text, number, date or list."},
      {"", "list", {" ", ""}, "A list field needs at least one option."},
      {"  ", "text", {}, "Field name is required (120 characters at most)."},
      {"F", "date", {}, "ok"},
  };
  for (const auto& c : cases) {
    auto r = call("add_udf", {{"projectId", project}, {"name", c.name}, {"kind", c.kind}, {"options", c.options}});
    EXPECT_EQ(message_of(r), c.message) << c.kind;
  }
  // Options are trimmed and blank ones dropped, but order and repeats are kept: " A ", "", "B",
  // "A", " " becomes A, B, A.
  auto r = call("add_udf", {{"name", " Grade "}, {"kind", "list"}, {"options", {" A ", "", "B", "A", " "}}});
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  const int32_t id = r.value.get<int32_t>();
  EXPECT_EQ(scalar("SELECT options FROM udfs WHERE id = ?1", id), R"(["A","B","A"])");

  // Stores an object where an array belongs, to show that the list answers with no options for
  // such a field and does not fail.
  insert("UPDATE udfs SET options = '{}' WHERE name = 'F'");
  // Just one "F" from the cases was accepted, so two fields are listed. Unlike code types,
  // workspace-wide fields do not come first here: "F" belongs to the project and still stands
  // before the workspace's "Grade".
  Json fields = call("list_udfs", {{"projectId", project}}).value;
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(fields[0]["options"], Json::array()) << "F sorts before Grade";
  EXPECT_EQ(fields[1].dump(), R"({"id":)" + std::to_string(id) +
                                  R"(,"projectId":null,"name":"Grade","type":"list","options":["A","B","A"]})");

  // A deleted field is no longer found, so a repeated call is refused.
  ASSERT_TRUE(is_ok(call("delete_udf", {{"udfId", id}})));
  EXPECT_EQ(message_of(call("delete_udf", {{"udfId", id}})), "Field not found.");
}

// The question before a deletion counts the live items that would lose what
// goes, in every project a workspace-wide record reaches; the access order is
// the deletions' own.
TEST_F(CodeTypes, UsesCountTheLiveItemsADeletionWouldStrip) {
  // The links are spread so that a wrong count shows: one item will be deleted, one lies in the
  // other project, and the value "S" is never assigned and must give 0.
  const int32_t zone = add_type(project, "Zone");
  const int32_t north = value_id(zone, "N");
  const int32_t south = value_id(zone, "S");
  const int32_t trade = add_type(std::nullopt, "Trade");
  const int32_t civil = value_id(trade, "CIV");
  const int32_t bill = add_bill("1");
  const int32_t a = add_item({.bill = bill, .ref = "1.1"});
  const int32_t b = add_item({.bill = bill, .ref = "1.2"});
  const int32_t gone = add_item({.bill = bill, .ref = "1.3"});
  const int32_t elsewhere = add_item({.bill = add_bill({.no = "1", .project = other_project}), .ref = "1.1"});
  for (int32_t item : {a, b, gone}) assign(item, zone, north);
  for (int32_t item : {a, elsewhere}) assign(item, trade, civil);
  const int32_t finish =
      call("add_udf", {{"projectId", project}, {"name", "Finish"}, {"kind", "text"}, {"options", JsonIn::array()}})
          .value.get<int32_t>();
  // The field values go to a and to the item that is deleted below, so the live count for the
  // field is 1, not 2.
  insert("INSERT INTO udf_values (udf_id, item_id, value) VALUES (?1, ?2, 'Paint'), (?1, ?3, 'Tile')", finish, a, gone);
  const int32_t lead = call("add_resource", {{"name", "Lead"}, {"role", ""}}).value.get<int32_t>();
  insert("UPDATE boq_items SET resource_id = ?1 WHERE id IN (?2, ?3, ?4)", lead, b, gone, elsewhere);
  // The deletion comes after all the links are made and leaves them in their tables. A count of
  // the link rows alone would give 3 for Zone and for Lead, where the right answer is 2.
  insert("UPDATE boq_items SET deleted_at = 'x' WHERE id = ?1", gone);

  struct Case {
    std::string what;
    int32_t id;
    std::string answer;  // the count, or the refusal
  } cases[] = {
      {"codeType", zone, "2"},           {"codeValue", north, "2"},
      {"codeValue", south, "0"},         {"codeType", trade, "2"},
      {"codeValue", civil, "2"},         {"udf", finish, "1"},
      {"resource", lead, "2"},           {"codeValue", 9999, "Code value not found."},
      {"udf", 9999, "Field not found."}, {"item", a, "Choose a code type, a code value, a field or a resource."},
  };
  for (const auto& c : cases) {
    auto r = call("count_code_uses", {{"what", c.what}, {"id", c.id}});
    // Turns a count and a refusal into the same kind of text, so one column of the table can hold
    // either.
    EXPECT_EQ(is_ok(r) ? std::to_string(r.value.get<int32_t>()) : message_of(r), c.answer) << c.what << " " << c.id;
  }
  const int32_t outsider = add_user({"estimator", {"estimator"}});  // codes write, no membership
  const int32_t reader = add_user({"payment", {"payment"}});        // no codes
  add_member(project, reader);
  // A user outside the project gets the answer an unknown id would get, so the count does not
  // reveal that the value exists. The workspace-wide value needs no membership, and the reader is
  // stopped for lack of the codes right.
  EXPECT_EQ(message_of(as_user(outsider, "count_code_uses", {{"what", "codeValue"}, {"id", north}})),
            "Code value not found.");
  EXPECT_TRUE(is_ok(as_user(outsider, "count_code_uses", {{"what", "codeValue"}, {"id", civil}})));
  EXPECT_EQ(message_of(as_user(reader, "count_code_uses", {{"what", "codeType"}, {"id", zone}})),
            "You do not have permission to do this.");
}

// ---- resources ----

TEST_F(CodeTypes, DeletingAResourceClearsItFromItemsOfEveryProject) {
  // The resource has no project, so the items of both projects may refer to it, and its deletion
  // has to reach them all.
  auto r = call("add_resource", {{"name", " Site lead "}, {"role", " QS "}});
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  const int32_t res = r.value.get<int32_t>();
  add_item({.bill = add_bill("1"), .ref = "1.1"});
  const int32_t b = add_item({.bill = add_bill({.no = "1", .project = other_project}), .ref = "1.1"});
  // Gives the resource to both items and marks the second as deleted; the CASE has no ELSE, so the
  // first keeps a null deleted_at. A deletion that cleared live items alone would leave the second
  // one pointing at it.
  insert("UPDATE boq_items SET resource_id = ?1, deleted_at = CASE id WHEN ?2 THEN 'x' END", res, b);
  const int32_t v = version(project);
  // Version and time stamps are read after the setup and before the command, to show that clearing
  // a resource does not count as a change to the BoQ.
  const std::string stamps = scalar("SELECT group_concat(updated_at) FROM boq_items");

  // Asks for the list through the other project, where the workspace-wide resource must appear
  // too, with name and role trimmed.
  Json listed = call("list_resources", {{"projectId", other_project}}).value;
  EXPECT_EQ(listed.dump(),
            R"([{"id":)" + std::to_string(res) + R"(,"projectId":null,"name":"Site lead","role":"QS"}])");

  ASSERT_TRUE(is_ok(call("delete_resource", {{"id", res}})));
  // Counts without regard to deleted_at, so the deleted item of the other project has to be
  // cleared as well.
  EXPECT_EQ(count("SELECT COUNT(*) FROM boq_items WHERE resource_id IS NOT NULL"), 0);
  EXPECT_EQ(version(project), v);
  EXPECT_EQ(scalar("SELECT group_concat(updated_at) FROM boq_items"), stamps);
  EXPECT_EQ(message_of(call("delete_resource", {{"id", res}})), "Resource not found.");
  EXPECT_EQ(call("list_resources", {{"projectId", project}}).value, Json::array());
}

// This resource belongs to a project, so membership matters in addition to the role, unlike the
// workspace-wide one in the test before.
TEST_F(CodeTypes, ResourceDeletionTellsNothingToCallersWithoutAccessAndKeepsAllOrNothing) {
  const int32_t reader = add_user({"payment", {"payment"}});
  const int32_t outsider = add_user({"estimator", {"estimator"}});
  auto r = call("add_resource", {{"projectId", project}, {"name", "Lead"}, {"role", ""}});
  ASSERT_TRUE(is_ok(r));
  const int32_t res = r.value.get<int32_t>();

  // Whether the id exists or not, a caller without write access hears the same.
  EXPECT_EQ(message_of(as_user(reader, "delete_resource", {{"id", res}})), "You do not have permission to do this.");
  EXPECT_EQ(message_of(as_user(reader, "delete_resource", {{"id", 9999}})), "You do not have permission to do this.");
  EXPECT_EQ(message_of(as_user(outsider, "delete_resource", {{"id", res}})), "You are not a member of this project.");

  add_item({.bill = add_bill("1"), .ref = "1.1"});
  insert("UPDATE boq_items SET resource_id = ?1", res);
  // The trigger has to come after the update that assigns the resource, because it would refuse
  // that one too. It stops the clearing of the items, and the resource must then stay live with
  // the item still pointing at it.
  refuse("BEFORE UPDATE OF resource_id ON boq_items");
  EXPECT_EQ(kind_of(call("delete_resource", {{"id", res}})), "database");
  EXPECT_EQ(scalar("SELECT deleted_at IS NULL FROM resources WHERE id = ?1", res), "1");
  EXPECT_EQ(count("SELECT COUNT(*) FROM boq_items WHERE resource_id = ?1", res), 1);
}

}  // namespace
}  // namespace corvane::testing
