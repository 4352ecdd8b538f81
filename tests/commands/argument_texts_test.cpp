// Texts a person cannot have typed are refused by every command before its
// body runs, and the fields that had no bound of their own keep one, so a
// script cannot store a NUL or a megabyte through them.
#include <gtest/gtest.h>

#include "support/subcontract_fixture.h"

namespace corvane::testing {
namespace {

class ArgumentTextsTest : public SubcontractFixture {};

JsonIn subcontractor(const std::string& name, const std::string& notes = "") {
  return {{"id", nullptr}, {"name", name}, {"trade", "Civil"}, {"contact", ""}, {"phone", ""},
          {"email", ""},   {"crNo", ""},   {"vatNo", ""},      {"rating", 3},   {"notes", notes}};
}

TEST_F(ArgumentTextsTest, TextsBreakingTheRuleAreRefusedAndNothingIsStored) {
  const int32_t source = create_project("SRC");
  const std::string nul("A\0B", 3);
  const std::string megabyte(1 << 20, 'x');
  JsonIn nested_member = project_input("P-2");
  nested_member["client"] = std::string("Client\0", 7);
  const int32_t item = add_item({.bill = bill, .ref = "1.1"});
  // The same input as the array of its fields, as a record may be sent.
  const JsonIn as_array = {root_node,
                           "A\x01"
                           "B",
                           "N",
                           "",
                           "",
                           "",
                           "SAR",
                           "active",
                           "remeasured",
                           nullptr,
                           nullptr};
  const auto cell = [&](const char* field, const char* value) {
    return JsonIn{{"projectId", project},
                  {"version", version()},
                  {"edits", {{{"itemId", item}, {"field", field}, {"value", value}}}}};
  };
  JsonIn numbered = subcontractor("Acme");
  numbered["crNo"] =
      "1\x01"
      "2";
  struct Case {
    const char* name;
    const char* command;
    JsonIn args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"a record sent as an array", "create_project", {{"input", as_array}}, "Code contains a control character."},
      {"a C1 control in a code",
       "create_project",
       {{"input", project_input("A\u0085B")}},
       "Code contains a control character."},
      {"a cell edit of a reference", "edit_boq_cells", cell("ref", "9.\x01Z"), "Ref contains a control character."},
      {"a cell edit of a unit", "edit_boq_cells",
       cell("unit",
            "m\x07"
            "2"),
       "Unit contains a control character."},
      {"a number", "save_subcontractor", {{"subcontractor", numbered}}, "Cr no contains a control character."},
      {"a NUL in a code", "create_project", {{"input", project_input(nul)}}, "Code contains a NUL character."},
      {"a NUL in a nested free text", "create_project", {{"input", nested_member}}, "Client contains a NUL character."},
      {"DEL in a name",
       "add_eps_node",
       {{"parentId", root_node}, {"name", "Site\x7f"}},
       "Name contains a control character."},
      {"a line break in a code",
       "create_project",
       {{"input", project_input("P\n3")}},
       "Code contains a control character."},
      {"a field the body never bounded",
       "save_subcontractor",
       {{"subcontractor", subcontractor("Acme", std::string(1000001, 'n'))}},
       "Notes is too long (1,000,000 characters at most)."},
      {"a subcontractor name past its own bound",
       "save_subcontractor",
       {{"subcontractor", subcontractor(std::string(201, 'n'))}},
       "Subcontractor name is too long (200 characters at most)."},
      {"long notes",
       "save_subcontractor",
       {{"subcontractor", subcontractor("Acme", std::string(20001, 'n'))}},
       "Notes is too long (20000 characters at most)."},
      {"a copy's code as long as a new project's may be",
       "copy_project",
       {{"id", source}, {"code", std::string(41, 'C')}, {"name", "Copy"}},
       "Project code is too long (40 characters at most)."},
      {"a copy's megabyte code",
       "copy_project",
       {{"id", source}, {"code", megabyte}, {"name", "Copy"}},
       "Code is too long (1,000,000 characters at most)."},
      {"a copy's name",
       "copy_project",
       {{"id", source}, {"code", "C-1"}, {"name", std::string(201, 'n')}},
       "Project name is too long (200 characters at most)."},
  };
  const int64_t projects = count("SELECT COUNT(*) FROM projects");
  const int64_t nodes = count("SELECT COUNT(*) FROM eps_nodes");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Envelope e = call(c.command, c.args);
    EXPECT_EQ(kind_of(e), "invalid");
    EXPECT_EQ(message_of(e), c.message);
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM projects"), projects);
  EXPECT_EQ(count("SELECT COUNT(*) FROM eps_nodes"), nodes);
  EXPECT_EQ(count("SELECT COUNT(*) FROM subcontractors"), 0);
  EXPECT_EQ(scalar("SELECT ref || '|' || unit FROM boq_items WHERE id = ?1", item), "1.1|");
}

TEST_F(ArgumentTextsTest, TypedTextsPass) {
  // A free text keeps what a paste brings (writers of files clean it); letters
  // of any script pass, and so does a text at its bound.
  const Envelope e =
      call("save_subcontractor",
           {{"subcontractor", subcontractor("\u0634\u0631\u0643\u0629 Acme", "Line one\r\nLine\ttwo\x0b")}});
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  EXPECT_EQ(scalar("SELECT notes FROM subcontractors"), "Line one\r\nLine\ttwo\x0b");
  JsonIn input = project_input(std::string(40, 'C'), std::string(200, 'n'));
  EXPECT_TRUE(is_ok(call("create_project", {{"input", input}})));
  // A path keeps its own words for a NUL, and a password is never quoted back.
  const Envelope open = call("open_workspace", {{"path", std::string("/tmp/x\0.cvzdb", 13)}});
  EXPECT_EQ(message_of(open), "The path contains a NUL character.");
  EXPECT_EQ(message_of(call("login", {{"username", "admin"}, {"password", std::string("a\0b", 3)}})),
            "Incorrect username or password.");
}

}  // namespace
}  // namespace corvane::testing
