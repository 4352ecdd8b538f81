// Notice templates through the commands: the eight built-in rows, saving,
// copying and deleting, the order of refusals, access without membership and
// the row and its audit event kept together.
#include <gtest/gtest.h>

#include "support/notices_fixture.h"

namespace corvane::testing {
namespace {

// Sends the notice template commands through the fixture and checks both what they answer and what
// they leave in the database. A save starts from one valid template with single fields replaced,
// so each refusal can be traced to the fields a case names. Answers are compared by their exact
// messages, while rows and audit events are read with SQL, past the commands. The tests count on
// the eight built-in templates being there at the start, and the saving test is one sequence: the
// id its copy gets is renamed, deleted and then saved again.
class NoticeTemplatesTest : public NoticesFixture {
 protected:
  // Uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
  // After a refused call the failure is recorded, but the caller still goes on with whatever value
  // the answer holds.
  Json templates_ok() {
    auto r = call("list_notice_templates");
    EXPECT_TRUE(is_ok(r)) << message_of(r);
    return r.value;
  }
  // Fills in all eight fields with values that save successfully, then lays the given ones over
  // them. With {"days", -1} the form stays "Our form" and the title "Mine", so only the time-bar
  // can be refused. The null id asks for a new template.
  static JsonIn tpl(const JsonIn& fields = JsonIn::object()) {
    JsonIn t = {{"id", nullptr},   {"form", "Our form"},     {"clause", "1.1"}, {"type", "claim"},
                {"title", "Mine"}, {"body", "Hello {{to}}"}, {"days", 14},      {"builtin", false}};
    for (auto it = fields.begin(); it != fields.end(); ++it) t[it.key()] = it.value();
    return t;
  }
  // Returns the whole envelope without checking it, since callers expect refusals as often as an
  // id.
  Envelope save_tpl(const JsonIn& t) { return call("save_notice_template", {{"template", t}}); }
  // Counts template events of every action, so the tests compare running totals: 0 after the
  // refusals, 2 after one new template and one update.
  int64_t template_audits() { return count("SELECT COUNT(*) FROM audit_events WHERE entity = 'notice_template'"); }
};

// The frame every built-in body shares around its own paragraphs.
std::string framed(const std::vector<std::string>& paragraphs) {
  // The placeholders stay as literal text: the listed bodies are expected with their double braces
  // unfilled.
  std::string body =
      "{{date}}\n\nTo: {{to}}\nProject: {{project}}\nOur ref.: {{ref}}\n\nSubject: {{subject}}\n\nDear Sir,\n";
  // Each paragraph brings a line break before and after it, which leaves one blank line between
  // neighbours: "A" and "B" become "\nA\n\nB\n".
  for (const auto& p : paragraphs) body += "\n" + p + "\n";
  return body + "\nYours faithfully,\n\n{{sender}}";
}

// Compares the list position by position, so the right rows in another order fail too. Within one
// form the order does not follow the clause numbers: 20.1 stands before 8.4 and 13.3.
TEST_F(NoticeTemplatesTest, EightBuiltInTemplatesInOrderWithTheirBodies) {
  const std::string f99 = "International conditions of contract (1999)";
  const std::string f17 = "International conditions of contract (2017)";
  // Holds only what differs between the rows. The builtin flag is the same for all of them and is
  // checked in the loop; the shared frame of the body is added by framed().
  struct Expected {
    std::string form, clause, type, title;
    int days;
    std::vector<std::string> paragraphs;
  };
  // Adjacent string literals join into one paragraph and a comma starts the next, so a comma lost
  // or added here changes the expected body. The wording has to match to the character.
  const std::vector<Expected> expected = {
      {"General",
       "",
       "early_warning",
       "Early warning",
       0,
       {"We give early warning of the following matter, identified on {{event_date}}, which could increase the "
        "contract price, delay completion or impair the performance of the works:",
        "{{details}}", "We propose a meeting to consider how its effect can be avoided or reduced."}},
      {f99,
       "20.1",
       "claim",
       "Notice of claim",
       28,
       {"In accordance with Sub-Clause {{clause}} of the Conditions of Contract, we hereby give notice of a claim "
        "arising from the event or circumstance described below, of which we became aware on {{event_date}}.",
        "{{details}}",
        "We reserve our right to additional payment and / or extension of the Time for Completion and will submit a "
        "fully detailed claim with supporting particulars within the period stated in the Contract. Contemporary "
        "records are being kept."}},
      {f99,
       "8.4",
       "delay",
       "Notice of delay and extension of time",
       28,
       {"Pursuant to Sub-Clauses 8.4 and 20.1 of the Conditions of Contract, we hereby give notice that completion "
        "is or will be delayed by the following cause, which started on {{event_date}}:",
        "{{details}}",
        "We consider that we are entitled to an extension of the Time for Completion and will submit the particulars "
        "of our claim in due course."}},
      {f99,
       "13.3",
       "variation",
       "Notice of instruction constituting a variation",
       28,
       {"We refer to the instruction received on {{event_date}}. We consider that this instruction constitutes a "
        "Variation under Clause 13 of the Conditions of Contract and we will submit our proposal for its valuation.",
        "{{details}}"}},
      {f99,
       "16.1",
       "payment",
       "Notice of late payment and intention to suspend",
       21,
       {"The amount certified in {{certificate}} was due for payment on {{event_date}} and remains unpaid. In "
        "accordance with Sub-Clause 16.1 of the Conditions of Contract we hereby give not less than 21 days' notice "
        "of our intention to suspend work (or reduce the rate of work) unless and until payment is received, and we "
        "claim financing charges under Sub-Clause 14.8."}},
      {f17,
       "20.2.1",
       "claim",
       "Notice of claim",
       28,
       {"In accordance with Sub-Clause {{clause}} of the Conditions of Contract, we hereby give Notice of Claim in "
        "respect of the event or circumstance described below, of which we became aware, or should have become "
        "aware, on {{event_date}}.",
        "{{details}}", "A fully detailed Claim will follow within the period stated in Sub-Clause 20.2.4."}},
      {f17,
       "8.5",
       "delay",
       "Notice of delay and extension of time",
       28,
       {"In accordance with Sub-Clauses 8.5 and 20.2 of the Conditions of Contract, we hereby give notice that "
        "completion is or will be delayed by the following cause, which arose on {{event_date}}:",
        "{{details}}",
        "We are entitled to an extension of the Time for Completion and will submit our fully detailed Claim in due "
        "course."}},
      {f17,
       "21.4.1",
       "dispute",
       "Notice of dissatisfaction",
       28,
       {"We refer to the determination dated {{event_date}}. In accordance with the Conditions of Contract we hereby "
        "give Notice of Dissatisfaction with that determination for the following reasons:",
        "{{details}}"}},
  };
  const Json list = templates_ok();
  // Must stop the test on a mismatch, because the loop indexes the list by the expected count and
  // a shorter list would be read past its end.
  ASSERT_EQ(list.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const Expected& e = expected[i];
    // The form is needed beside the title: "Notice of claim" and "Notice of delay and extension of
    // time" each occur under both the 1999 and the 2017 form.
    SCOPED_TRACE(e.form + " / " + e.title);
    const Json& t = list[i];
    EXPECT_EQ(t["form"], e.form);
    EXPECT_EQ(t["clause"], e.clause);
    EXPECT_EQ(t["type"], e.type);
    EXPECT_EQ(t["title"], e.title);
    EXPECT_EQ(t["days"], e.days);
    EXPECT_EQ(t["builtin"], true);
    EXPECT_EQ(t["body"], framed(e.paragraphs));
  }
  // Comparing the keys as a sequence fixes their order in the answer as well as their names. The
  // first row stands for the rest.
  std::vector<std::string> keys;
  for (auto it = list[0].begin(); it != list[0].end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "form", "clause", "type", "title", "body", "days", "builtin"}));
}

TEST_F(NoticeTemplatesTest, SavingCopyingAndRefusals) {
  struct Case {
    JsonIn fields;
    const char* message;
  };
  // The third case breaks both rules at once and shows that the missing form and title are
  // reported before the time-bar. A form of spaces and a tab counts as missing. The limits are
  // tried one step outside: -1 and 3651, where 0 to 3650 is the accepted range.
  const Case refused[] = {
      {{{"form", " \t "}}, "A template needs a contract form and a title."},
      {{{"title", ""}}, "A template needs a contract form and a title."},
      {{{"title", ""}, {"form", ""}, {"days", -1}}, "A template needs a contract form and a title."},
      {{{"days", -1}}, "The time-bar cannot be negative."},
      {{{"days", 3651}}, "The time-bar cannot be longer than 3650 days."},
      {{{"id", template_id("A1")}}, "Built-in templates cannot be changed. Save a copy instead."},
      {{{"id", 9999}}, "Template not found."},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.fields.dump());
    EXPECT_EQ(message_of(save_tpl(tpl(c.fields))), c.message);
  }
  // Nothing may be left behind by the refusals: still the eight built-in rows, and no event.
  EXPECT_EQ(count("SELECT COUNT(*) FROM notice_templates"), 8);
  EXPECT_EQ(template_audits(), 0);

  // A copy of a built-in template (id null, builtin claimed) is a template of
  // its own; form, clause and title are trimmed, type and body kept as sent.
  auto r = save_tpl(tpl({{"form", "  lower form "},
                         {"clause", " 2 "},
                         {"type", " x "},
                         {"title", " Copy (copy) "},
                         {"body", " b "},
                         {"days", 0},
                         {"builtin", true}}));
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  const int32_t id = r.value.get<int32_t>();
  // Reads the row as one string. The last two values say that builtin was stored as 0 although
  // true was sent, and that both timestamps are equal on a new row. In SQL a NULL column would
  // make the whole string NULL and fail the comparison.
  EXPECT_EQ(scalar("SELECT form || '|' || clause || '|' || type || '|' || title || '|' || body || '|' || days || '|' "
                   "|| builtin || '|' || (created_at = updated_at) FROM notice_templates WHERE id = ?1",
                   id),
            "lower form|2| x |Copy (copy)| b |0|0|1");
  EXPECT_EQ(scalar("SELECT length(uuid) FROM notice_templates WHERE id = ?1", id), "26");
  // The newest event belongs to the save above. IFNULL is needed because a template has no
  // project, and its NULL would swallow the rest of the string. The event keeps the title as sent,
  // spaces included, while the row holds the trimmed one.
  EXPECT_EQ(scalar("SELECT entity_id || '|' || action || '|' || IFNULL(project_id, 'none') || '|' || after FROM "
                   "audit_events ORDER BY id DESC LIMIT 1"),
            std::to_string(id) + R"(|save|none|{"title":" Copy (copy) "})");
  const Json list = templates_ok();
  EXPECT_EQ(list.back()["id"], id);  // a lower-case form after every capital

  // A save with an id rewrites that row and answers the same id. The form was not named here, so
  // the default from tpl() replaces "lower form".
  auto updated = save_tpl(tpl({{"id", id}, {"title", "Renamed"}}));
  ASSERT_TRUE(is_ok(updated)) << message_of(updated);
  EXPECT_EQ(updated.value, id);
  EXPECT_EQ(scalar("SELECT title || '|' || form FROM notice_templates WHERE id = ?1", id), "Renamed|Our form");
  EXPECT_EQ(template_audits(), 2);

  // Deleting: built-in and unknown ids are refused alike; a second delete of
  // a user's template succeeds again; no audit event either way.
  EXPECT_EQ(message_of(call("delete_notice_template", {{"id", template_id("C1")}})),
            "Built-in templates cannot be deleted.");
  EXPECT_EQ(message_of(call("delete_notice_template", {{"id", 9999}})), "Built-in templates cannot be deleted.");
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(is_ok(call("delete_notice_template", {{"id", id}})));
  EXPECT_EQ(template_audits(), 2);
  EXPECT_EQ(templates_ok().size(), 8u);
  // Saving under the deleted id is refused; it does not bring the template back.
  EXPECT_EQ(message_of(save_tpl(tpl({{"id", id}}))), "Template not found.");
  // An array is read as the fields in order, so two elements fall short of the eight.
  EXPECT_EQ(message_of(call("save_notice_template", {{"template", JsonIn::array({1, 2})}})),
            "rejected: invalid args `template` for command `save_notice_template`: invalid length 2, expected struct "
            "NoticeTemplate with 8 elements");
}

// Listing needs less than changing: the first two users see all eight templates but can neither
// save nor delete, each for a reason of its own, and the last one cannot even list.
TEST_F(NoticeTemplatesTest, AccessWithoutMembership) {
  sign_in_with_notices("reader", "read", "full", false);
  EXPECT_EQ(templates_ok().size(), 8u);
  EXPECT_EQ(message_of(save_tpl(tpl())), "You do not have permission to do this.");
  EXPECT_EQ(message_of(call("delete_notice_template", {{"id", 1}})), "You do not have permission to do this.");
  sign_in_with_notices("viewer", "write", "viewer", false);
  EXPECT_EQ(templates_ok().size(), 8u);
  // The time-bar of -1 would be refused by itself, so this message shows that the edition is
  // checked before the fields.
  EXPECT_EQ(message_of(save_tpl(tpl({{"days", -1}}))), "This edition is read-only.");
  EXPECT_EQ(message_of(call("delete_notice_template", {{"id", 1}})), "This edition is read-only.");
  create_user("nobody", {"site"});
  sign_in("nobody");
  auto r = call("list_notice_templates");
  EXPECT_EQ(kind_of(r), "forbidden");
  EXPECT_EQ(message_of(r), "You do not have permission to do this.");
}

// The template sent is valid, so only the refused audit row can stop the save. The count of eight
// then shows that the template was not kept without its event.
TEST_F(NoticeTemplatesTest, AFailedAuditStoresNoTemplate) {
  refuse_audit_rows();
  auto r = save_tpl(tpl());
  EXPECT_EQ(kind_of(r), "database");
  EXPECT_EQ(message_of(r), "audit refused");
  EXPECT_EQ(count("SELECT COUNT(*) FROM notice_templates"), 8);
}

}  // namespace
}  // namespace corvane::testing
