// Notices through the commands: the list with its time-bars, drafting from a
// template, every check of a save in order, claims recording their notice
// date, numbers, versions, deletion and access.
#include <gtest/gtest.h>

#include "domain/registers/notice_text.h"
#include "support/notices_fixture.h"

namespace corvane::testing {
namespace {

class NoticesTest : public NoticesFixture {
 protected:
  // The project defaults to the fixture's own; passing one lets a test name a project that does
  // not exist.
  Envelope draft(int32_t template_id, std::optional<int32_t> project_id = std::nullopt) {
    return call("draft_notice", {{"projectId", project_id.value_or(project)}, {"templateId", template_id}});
  }
  // A row written straight into the table, for states a save cannot make.
  int32_t add_notice(const std::string& no, const std::string& status, std::optional<std::string> date,
                     std::optional<std::string> event_date, int64_t days, bool deleted = false) {
    // One timestamp fills created_at, updated_at and, for a deleted row, deleted_at.
    const std::string now = now_timestamp();
    return insert(
        "INSERT INTO notices (uuid, project_id, no, status, date, event_date, days, created_at, updated_at, "
        "deleted_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8, ?9)",
        new_ulid(), project, no, status, date, event_date, days, now,
        deleted ? std::optional<std::string>(now) : std::nullopt);
  }
};

// The time-bar is the event date plus the days: 2024-01-01 and 28 give 2024-01-29. A notice no
// longer in draft with a valid date is judged by that date, so 10 January is in time and 5
// February is 7 days late. Otherwise today is the measure: 25 January leaves 4 days open, or
// stands 27 days past a bar of 2023-12-29.
TEST_F(NoticesTest, TimeBarStatesOnTheList) {
  // Today is 2024-01-25.
  struct Case {
    const char* no;
    const char* status;
    std::optional<std::string> date, event;
    int64_t days;
    const char* time_bar;  // JSON
    const char* state;     // JSON
  };
  // A draft's date does not count as sending, and neither does a date that cannot be read:
  // 2024-02-30 and 05/02/2024 leave the state open. No event date, zero days, or a day count too
  // large to give a date all yield a null time-bar and "noEvent".
  const Case cases[] = {
      {"N-001", "sent", "2024-01-10", "2024-01-01", 28, R"("2024-01-29")", R"({"state":"inTime"})"},
      {"N-002", "sent", "2024-02-05", "2024-01-01", 28, R"("2024-01-29")", R"({"state":"late","days":7})"},
      {"N-003", "draft", "2024-02-05", "2024-01-01", 28, R"("2024-01-29")", R"({"state":"open","days":4})"},
      {"N-004", "sent", std::nullopt, "2023-12-01", 28, R"("2023-12-29")", R"({"state":"barred","days":27})"},
      {"N-005", "sent", "2024-02-30", "2024-01-01", 28, R"("2024-01-29")", R"({"state":"open","days":4})"},
      {"N-006", "sent", "2024-01-10", std::nullopt, 28, "null", R"({"state":"noEvent"})"},
      {"N-007", "sent", "2024-01-10", "2024-01-01", 0, "null", R"({"state":"noEvent"})"},
      {"N-008", "closed", "05/02/2024", "2024-01-01", 28, R"("2024-01-29")", R"({"state":"open","days":4})"},
      {"N-009", "sent", std::nullopt, "2024-01-01", 2147483647, "null", R"({"state":"noEvent"})"},
  };
  for (const Case& c : cases) add_notice(c.no, c.status, c.date, c.event, c.days);
  // A deleted row that would otherwise be in time; the size check below fails if it is listed.
  add_notice("N-010", "sent", "2024-01-10", "2024-01-01", 28, true);
  const Json list = notices_ok();
  ASSERT_EQ(list.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].no);
    EXPECT_EQ(list[i]["no"], cases[i].no);
    // Comparing the dumped text also pins the key order inside the state and tells a JSON null
    // from an empty string.
    EXPECT_EQ(list[i]["timeBar"].dump(), cases[i].time_bar);
    EXPECT_EQ(list[i]["timeBarState"].dump(), cases[i].state);
  }
  EXPECT_EQ(list[7]["date"], "05/02/2024");  // returned as stored
  std::vector<std::string> keys;
  for (auto it = list[0].begin(); it != list[0].end(); ++it) keys.push_back(it.key());
  // Names and order are both fixed, so a field added to the listed notice has to be added here as
  // well.
  EXPECT_EQ(keys,
            (std::vector<std::string>{"id", "no", "templateId", "type", "clause", "date", "eventDate", "days",
                                      "recipient", "subject", "status", "body", "claimId", "timeBar", "timeBarState"}));
}

TEST_F(NoticesTest, ListOrderAndAccess) {
  // Numbers sort as text, character by character: N-1000 comes before N-101 because 0 is below 1
  // in the fifth place, and capitals come before small letters.
  for (const char* no : {"N-101", "N-1000", "N-099", "N-100", "a-1", "B-1"}) add_notice(no, "draft", {}, {}, 28);
  std::string order;
  for (const auto& n : notices_ok()) order += n["no"].get<std::string>() + " ";
  EXPECT_EQ(order, "B-1 N-099 N-100 N-1000 N-101 a-1 ");
  EXPECT_TRUE(notices_ok(create_project("R-2")).empty());
  EXPECT_TRUE(notices_ok(9999).empty());  // an administrator is a member of every project

  sign_in_with_notices("outsider", "read", "full", false);
  EXPECT_EQ(message_of(call("list_notices", {{"projectId", project}})), "You are not a member of this project.");
  create_user("nobody", {"site"});
  // Membership is granted here, so the refusal that follows can come only from the missing access
  // to notices.
  add_member(project, std::stoi(scalar("SELECT id FROM users WHERE username = 'nobody'")));
  sign_in("nobody");
  EXPECT_EQ(message_of(call("list_notices", {{"projectId", project}})), "You do not have permission to do this.");
}

TEST_F(NoticesTest, FillingPlaceholders) {
  // The project's value contains a placeholder itself, which shows that inserted text is not
  // scanned again.
  const PlaceholderValues values = {{"project", "P {{subject}}"}, {"subject", "S"}, {"empty", ""}};
  // Names are matched by case after trimming, with tabs and no-break spaces trimmed too. Unknown,
  // empty and unclosed placeholders stay exactly as typed, inner spaces included. A known name
  // with an empty value is replaced by nothing, unlike a blank field in the letter, which leaves
  // its placeholder.
  const std::pair<const char*, const char*> cases[] = {
      {"{{project}}/{{ project }}/{{Project}}", "P {{subject}}/P {{subject}}/{{Project}}"},
      {"a {{subject}} {{}} {{ nope }} b", "a S {{}} {{ nope }} b"},
      {"{{subject}} {{subject", "S {{subject"},
      {"x {{empty}}y }} {{", "x y }} {{"},
      {"{{ \u00a0subject\t}}", "S"},
      {"", ""},
  };
  for (const auto& [text, filled] : cases) EXPECT_EQ(fill_placeholders(text, values), filled) << text;
  // Three digits is the least width, not a limit, so 1000 is written in full.
  EXPECT_EQ(format_notice_no(1), "N-001");
  EXPECT_EQ(format_notice_no(1000), "N-1000");
}

TEST_F(NoticesTest, DraftingFromATemplate) {
  add_notice("N-001", "draft", {}, {}, 28);
  add_notice("N-002", "draft", {}, {}, 28);
  // This deleted row still counts towards the next number: three rows make the draft N-004, where
  // counting live rows would suggest N-003.
  add_notice("X", "draft", {}, {}, 28, true);
  sign_in_with_notices("reader", "read");  // read access is enough to draft
  auto r = draft(template_id("A1"));
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  const Json& d = r.value;
  EXPECT_EQ(d["no"], "N-004");
  EXPECT_EQ(d["templateId"], template_id("A1"));
  EXPECT_EQ(d["type"], "claim");
  EXPECT_EQ(d["clause"], "20.1");
  EXPECT_EQ(d["date"], "2024-01-25");
  EXPECT_EQ(d["days"], 28);
  EXPECT_EQ(d["recipient"], "The Engineer");
  EXPECT_EQ(d["subject"], "Notice of claim");
  EXPECT_EQ(d["status"], "draft");
  // A draft is a proposal, not a stored row, so it has no id, and without an event date no
  // time-bar can be worked out.
  for (const char* key : {"id", "eventDate", "claimId", "timeBar", "timeBarState"})
    EXPECT_TRUE(d[key].is_null()) << key;
  const std::string body = d["body"];
  // The notice's own fields stay placeholders, for the letter to fill from
  // the notice as it then stands; the project and the sender are filled.
  const std::string head =
      "{{date}}\n\nTo: {{to}}\nProject: R-1 \u2014 Tower\nOur ref.: {{ref}}\n\nSubject: {{subject}}\n\n";
  EXPECT_EQ(body.substr(0, head.size()), head);
  EXPECT_NE(body.find("Sub-Clause {{clause}} of the"), std::string::npos);
  EXPECT_NE(body.find("aware on {{event_date}}.\n\n{{details}}\n"), std::string::npos);
  // The last 12 characters are two newlines and the ten of the sender's name, so nothing may
  // follow the signature.
  EXPECT_EQ(body.substr(body.size() - 12), "\n\nSam Sender");

  // The addressee: the consultant unless empty (no trimming), else the client.
  sign_in_admin();
  const std::pair<const char*, const char*> addressees[] = {{"", "Client Co"}, {" ", " "}};
  for (const auto& [consultant, to] : addressees) {
    exec(std::string("UPDATE projects SET consultant = '") + consultant + "'");
    auto early = draft(template_id("C1"));
    ASSERT_TRUE(is_ok(early)) << message_of(early);
    EXPECT_EQ(early.value["recipient"], to);
    // The days come from the template: 28 for A1 above, 0 for C1.
    EXPECT_EQ(early.value["days"], 0);
  }

  // The template is looked for before the project.
  const int32_t gone = template_id("A2");
  exec("UPDATE notice_templates SET deleted_at = 'x' WHERE id = " + std::to_string(gone));
  // Template and project are both missing here, so the message shows which is looked up first.
  EXPECT_EQ(message_of(draft(gone, 9999)), "Template not found.");
  auto missing = draft(template_id("A1"), 9999);
  EXPECT_EQ(kind_of(missing), "notFound");
  EXPECT_EQ(message_of(missing), "Not found.");
  // Just the three rows inserted at the start, so none of the drafts stored anything.
  EXPECT_EQ(count("SELECT COUNT(*) FROM notices"), 3);
}

TEST_F(NoticesTest, SaveChecksInOrder) {
  // Three claim ids that a save must refuse: a live row of another register, a claim of another
  // project and a deleted claim.
  const int32_t risk = add_row({.reg = "risk"});
  const int32_t other_claim = add_row({.reg = "claims", .project = create_project("R-2")});
  const int32_t deleted_claim = add_row({.reg = "claims", .deleted = true});
  struct Case {
    JsonIn fields;
    const char* message;
  };
  // Many cases hold two faults, and the message shows which check runs first: number and subject,
  // status, notice date, event date, the date a sent notice needs, the claim, then the notice's
  // id. For example, "sent" without a date is reported before the unknown claim 9999. Status is
  // compared exactly, so "Sent" and " sent" both fail. A deleted claim is "Row not found.", while
  // a live row of the wrong register or project is "Claim not found."
  const Case cases[] = {
      {{{"no", "  "}, {"status", "bad"}}, "A notice needs a number and a subject."},
      {{{"subject", "\t"}}, "A notice needs a number and a subject."},
      {{{"status", "Sent"}, {"date", "bad"}}, "Choose a status."},
      {{{"status", " sent"}}, "Choose a status."},
      {{{"date", "09/03/2025"}, {"eventDate", "x"}}, "Notice date must be a date (YYYY-MM-DD)."},
      {{{"eventDate", "2025-02-30"}, {"status", "sent"}}, "Event date must be a date (YYYY-MM-DD)."},
      {{{"status", "sent"}, {"claimId", 9999}}, "Set the date the notice was sent."},
      {{{"status", "acknowledged"}, {"date", "  "}}, "Set the date the notice was sent."},
      {{{"status", "closed"}}, "Set the date the notice was sent."},
      {{{"claimId", deleted_claim}, {"id", 9999}}, "Row not found."},
      {{{"claimId", risk}}, "Claim not found."},
      {{{"claimId", other_claim}}, "Claim not found."},
      {{{"id", 9999}}, "Notice not found."},
      {{{"templateId", 9999}}, "Template not found."},
      {{{"days", -5}}, "The time-bar cannot be negative."},
  };
  const int32_t before = version();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields.dump());
    EXPECT_EQ(message_of(save_notice(notice(c.fields))), c.message);
  }
  // A refused save must not move the version, or other callers would meet conflicts over nothing.
  EXPECT_EQ(version(), before);
  EXPECT_EQ(count("SELECT COUNT(*) FROM notices"), 0);
  EXPECT_EQ(kind_of(save_notice(notice(), before - 1)), "conflict");
  // The state is worked out by the program, yet it is still parsed when sent in: an unknown state
  // is rejected, and so is "open" without its days. Only the ten characters of the prefix are
  // compared, leaving the parser's wording free.
  auto bad_state = save_notice(notice({{"timeBarState", {{"state", "soon"}}}}));
  EXPECT_EQ(message_of(bad_state).substr(0, 10), "rejected: ");
  EXPECT_EQ(message_of(save_notice(notice({{"timeBarState", {{"state", "open"}}}}))).substr(0, 10), "rejected: ");

  sign_in_with_notices("reader", "read");
  // The empty number is a fault as well, so this shows that access is checked before the fields.
  EXPECT_EQ(message_of(save_notice(notice({{"no", ""}}))), "You do not have permission to do this.");
  // Write access does not help in the viewer edition; the edition refuses the save by itself.
  sign_in_with_notices("viewer", "write", "viewer");
  EXPECT_EQ(message_of(save_notice(notice())), "This edition is read-only.");
  sign_in_with_notices("outsider", "write", "full", false);
  EXPECT_EQ(message_of(save_notice(notice())), "You are not a member of this project.");
}

TEST_F(NoticesTest, WhatASaveStores) {
  const int32_t before = version();
  // Number and subject are trimmed, recipient and type are kept as typed. The event date is
  // trimmed and padded, so " 2025-3-1 " is stored as 2025-03-01.
  const int32_t id = saved_notice(notice({{"no", "  N-001 "},
                                          {"subject", " Delay "},
                                          {"recipient", " E "},
                                          {"type", " t "},
                                          {"days", 0},
                                          {"eventDate", " 2025-3-1 "},
                                          {"body", "{{date}}|{{event_date}}|{{ event_date }}|{{details}}"}}));
  EXPECT_EQ(version(), before + 1);
  // IFNULL is needed because joining a NULL with || makes the whole string NULL. The final 1 says
  // that a new row has equal creation and update times.
  EXPECT_EQ(stored_notice(id,
                          "no || '|' || subject || '|' || recipient || '|' || type || '|' || days || '|' || "
                          "IFNULL(date, 'none') || '|' || event_date || '|' || body || '|' || (created_at = "
                          "updated_at)"),
            "N-001|Delay| E | t |0|none|2025-03-01|{{date}}|{{event_date}}|{{ event_date }}|{{details}}|1");
  // The audit entry keeps the number as it was sent, spaces included, although the row holds it
  // trimmed.
  EXPECT_EQ(last_audit(), "notice|" + std::to_string(id) + R"(|create|{"no":"  N-001 ","status":"draft"})");

  // The body keeps its placeholders, which the letter fills; the round trip
  // of a listed notice (time-bar fields included) saves as it is.
  Json listed = notices_ok()[0];
  listed["body"] = "{{date}} {{event_date}}";
  listed["eventDate"] = nullptr;
  listed["date"] = "2025-3-9";
  listed["status"] = "sent";
  ASSERT_TRUE(is_ok(save_notice(JsonIn::parse(listed.dump()))));
  EXPECT_EQ(stored_notice(id, "body || '|' || date || '|' || status"), "{{date}} {{event_date}}|2025-03-09|sent");
  EXPECT_EQ(last_audit(), "notice|" + std::to_string(id) + R"(|update|{"no":"N-001","status":"sent"})");

  // Numbers: a duplicate is refused, a deleted notice's number is free again.
  EXPECT_EQ(message_of(save_notice(notice())), "That notice number is already used.");
  const int32_t v = version();
  ASSERT_TRUE(is_ok(call("delete_notice", {{"id", id}, {"version", v}})));
  EXPECT_EQ(version(), v + 1);
  EXPECT_EQ(last_audit(), "notice|" + std::to_string(id) + "|delete|none");
  // The current version is passed, so the refusal is about the missing notice and not a conflict.
  EXPECT_EQ(message_of(call("delete_notice", {{"id", id}, {"version", version()}})), "Notice not found.");
  // Saving under a deleted notice's id does not bring it back, even though its number is free.
  EXPECT_EQ(message_of(save_notice(notice({{"id", id}}))), "Notice not found.");
  EXPECT_TRUE(is_ok(save_notice(notice())));
}

TEST_F(NoticesTest, ASentNoticeRecordsItsDateInTheClaimOnce) {
  // One claim lacks the notice_date key and the other has it with an empty value; the two are
  // treated differently below.
  const int32_t claim = add_row({.reg = "claims", .data = R"({"event":"Flood"})"});
  const int32_t blank = add_row({.reg = "claims", .data = R"({"notice_date":""})", .ref = "CL-2"});
  auto claim_data = [&](int32_t row) { return scalar("SELECT data FROM register_rows WHERE id = ?1", row); };

  const int32_t id = saved_notice(notice({{"claimId", claim}, {"date", "2025-03-10"}}));
  EXPECT_EQ(claim_data(claim), R"({"event":"Flood"})");  // a draft writes nothing there
  // A marker no real timestamp equals, so any later write to a claim shows without relying on the
  // clock.
  exec("UPDATE register_rows SET updated_at = 'before'");
  ASSERT_TRUE(is_ok(save_notice(notice({{"id", id}, {"claimId", claim}, {"status", "sent"}, {"date", "2025-03-10"}}))));
  EXPECT_EQ(claim_data(claim), R"({"event":"Flood","notice_date":"2025-03-10"})");
  EXPECT_NE(scalar("SELECT updated_at FROM register_rows WHERE id = ?1", claim), "before");
  // The notice moves to 12 March but the claim keeps 10 March, since the date is written only
  // where none is recorded.
  ASSERT_TRUE(is_ok(save_notice(notice({{"id", id}, {"claimId", claim}, {"status", "sent"}, {"date", "2025-03-12"}}))));
  EXPECT_EQ(claim_data(claim), R"({"event":"Flood","notice_date":"2025-03-10"})");
  ASSERT_TRUE(
      is_ok(save_notice(notice({{"no", "N-2"}, {"claimId", blank}, {"status", "closed"}, {"date", "2025-01-01"}}))));
  // A key that is present counts as recorded even when its value is empty, and the row is not
  // touched at all, as its marker shows.
  EXPECT_EQ(claim_data(blank), R"({"notice_date":""})");
  EXPECT_EQ(scalar("SELECT updated_at FROM register_rows WHERE id = ?1", blank), "before");

  // The register shows the recorded date; deleting the notice leaves it.
  ASSERT_TRUE(is_ok(call("delete_notice", {{"id", id}, {"version", version()}})));
  for (const auto& row : view_ok("claims")["rows"]) {
    if (row["id"] == claim) {
      EXPECT_EQ(row["values"]["notice_date"], "2025-03-10");
    }
  }

  // A failed audit leaves neither the notice nor the claim's date behind.
  const int32_t fresh = add_row({.reg = "claims", .ref = "CL-3"});
  // From here on the audit row of a save is refused, so the save fails after its checks have
  // passed and must be undone as a whole.
  refuse_audit_rows();
  const int32_t v = version();
  EXPECT_EQ(
      message_of(save_notice(notice({{"no", "N-9"}, {"claimId", fresh}, {"status", "sent"}, {"date", "2025-01-01"}}))),
      "audit refused");
  // Still the empty object the claim began with, so the date was rolled back together with the
  // notice.
  EXPECT_EQ(claim_data(fresh), "{}");
  EXPECT_EQ(version(), v);
}

TEST_F(NoticesTest, DeletingTellsNothingOfNoticesOneMayNotTouch) {
  const int32_t id = saved_notice(notice());
  // The window's access first, for any id; then a non-member hears the same
  // for a real notice as for a missing one.
  sign_in_with_notices("reader", "read");
  // A real id and an unknown one get the same answer, so the reply does not reveal which notices
  // exist.
  for (int32_t any : {id, 9999})
    EXPECT_EQ(message_of(call("delete_notice", {{"id", any}, {"version", version()}})),
              "You do not have permission to do this.");
  // Write access gets this user past the window check, so the answer now depends on membership,
  // and it is worded as for a missing notice.
  sign_in_with_notices("outsider", "write", "full", false);
  for (int32_t any : {id, 9999})
    EXPECT_EQ(message_of(call("delete_notice", {{"id", any}, {"version", version()}})), "Notice not found.");
  sign_in_admin();
  auto stale = call("delete_notice", {{"id", id}, {"version", version() - 1}});
  EXPECT_EQ(kind_of(stale), "conflict");
  // A conflict carries the current version, so the caller learns which one to work from.
  EXPECT_EQ(stale.value["currentVersion"], version());
  // The notice has outlived every refused deletion above.
  EXPECT_EQ(notices_ok().size(), 1u);
}

}  // namespace
}  // namespace corvane::testing
