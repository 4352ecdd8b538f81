// Refusals that quote what the caller sent quote at most 60 characters and
// then "…", whether the command's body or the argument reader refuses, so an
// answer never grows with the input.
#include <gtest/gtest.h>

#include "support/subcontract_fixture.h"

namespace corvane::testing {
namespace {

class QuotedInputTest : public SubcontractFixture {};

TEST_F(QuotedInputTest, AQuotedInputIsCutAtSixtyCharacters) {
  const std::string now = now_timestamp();
  const int32_t vo = insert(
      "INSERT INTO variations (uuid, project_id, ref, title, date, created_at, updated_at) "
      "VALUES (?1, ?2, 'VO-1', 'Pits', '2025-01-01', ?3, ?3)",
      new_ulid(), project, now);
  const int32_t item = add_item({.bill = bill, .ref = "1.1"});
  // "é" is two bytes: the cut counts characters, never splitting one.
  const std::string long_text = std::string(59, 'x') + "\u00e9" + std::string(120, 'y');
  const std::string quoted = std::string(59, 'x') + "\u00e9\u2026";
  const std::string megabyte = std::string(59, 'x') + "\u00e9" + std::string(1 << 20, 'y');
  struct Case {
    const char* command;
    JsonIn args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"transition_vo",
       {{"id", vo}, {"version", version()}, {"action", long_text}},
       "Cannot " + quoted + " a variation that is draft."},
      {"edit_boq_cells",
       {{"projectId", project},
        {"version", version()},
        {"edits", {{{"itemId", item}, {"field", long_text}, {"value", "1"}}}}},
       "The field " + quoted + " cannot be edited here."},
      {"claim_milestone",
       {{"id", 1}, {"version", 1}, {"which", long_text}, {"confirm", false}},
       "rejected: invalid args `which` for command `claim_milestone`: unknown variant `" + quoted +
           "`, expected `sub` or `appr`"},
      {"load_boq",
       {{"projectId", megabyte}},
       "rejected: invalid args `projectId` for command `load_boq`: invalid type: string \"" + quoted +
           "\", expected i32"},
      {"short texts are quoted whole",
       {{"id", vo}, {"version", version()}, {"action", "fly"}},
       "Cannot fly a variation that is draft."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const std::string command = std::string(c.command).find(' ') == std::string::npos ? c.command : "transition_vo";
    EXPECT_EQ(message_of(call(command, c.args)), c.message);
  }
  // So is a command name the table does not know.
  EXPECT_EQ(message_of(call(megabyte, JsonIn::object())), "rejected: Command " + quoted + " not found");
  // A key given twice is named as far as its first 60 characters.
  const std::string key(100, 'k'), cut = std::string(60, 'k') + "\u2026";
  const Envelope twice =
      call_command_from_text(state, "load_boq", "{\"" + key + "\":1,\"" + key + "\":2}", TextForm::Objects);
  EXPECT_EQ(message_of(twice),
            "rejected: invalid args `" + cut + "` for command `load_boq`: duplicate field `" + cut + "`");
}

}  // namespace
}  // namespace corvane::testing
