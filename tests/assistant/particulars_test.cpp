// Applying accepted contract particulars through the dispatcher: cleaning,
// the keys the terms take, the rows recorded per key and source, the version
// lock, and that a refusal at any step leaves terms, version and rows as they
// were.
#include <gtest/gtest.h>

#include "support/valuation_fixture.h"

namespace corvane::testing {
namespace particular_cases {

// Each particular built here carries page 2, while the rows expected in these tests end in |null,
// so they also pin that this page is not what contract_data holds in source_page.
JsonIn particular(const std::string& key, const std::string& value) {
  return {{"key", key}, {"label", "L"}, {"value", value}, {"page", 2}};
}

// A list of particulars (a lone element in braces would be the element itself).
JsonIn list(std::vector<JsonIn> items) { return JsonIn(std::move(items)); }

class ApplyParticularsTest : public ValuationFixture {
 protected:
  // Without v the version is read just before the call, so several applies in a row each pass the
  // version check. A test passes v to send a stale one, or one read earlier under another user.
  Envelope apply(const JsonIn& particulars, const std::string& source = "contract.pdf",
                 std::optional<int32_t> v = std::nullopt) {
    return call(
        "apply_contract_particulars",
        {{"projectId", project}, {"version", v.value_or(version())}, {"particulars", particulars}, {"source", source}});
  }
  Json terms() {
    auto e = call("get_terms", {{"projectId", project}});
    EXPECT_TRUE(is_ok(e)) << message_of(e);
    return e.value;
  }
  // key=value@source|page of every row, by key and source.
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    auto conn = db();
    auto st = conn->query(
        "SELECT key || '=' || value || '@' || IFNULL(source_file, '-') || '|' || IFNULL(source_page, 'null') "
        "FROM contract_data WHERE project_id = ?1 ORDER BY key, source_file",
        project);
    EXPECT_TRUE(st.ok());
    while (st.ok()) {
      auto row = st->step();
      if (!row.ok() || !row.value()) break;
      out.push_back(st->text(0));
    }
    return out;
  }
  int64_t events(const std::string& action) {
    return count("SELECT COUNT(*) FROM audit_events WHERE project_id = ?1 AND action = ?2", project, action);
  }
  // Sends back the whole set of terms with one member changed, so the others keep their values.
  void set_start(const std::string& start) {
    JsonIn t = terms();
    t["start"] = start;
    auto e = call("update_terms", {{"projectId", project}, {"version", version()}, {"terms", t}});
    ASSERT_TRUE(is_ok(e)) << message_of(e);
  }
};

TEST_F(ApplyParticularsTest, CleanedValuesSetTheirTermsAndAreRecorded) {
  struct Case {
    const char* name;
    std::vector<JsonIn> particulars;
    Json result;         // the applied keys
    const char* member;  // the terms member to read, or ""
    Json read;           // its value after
    std::vector<std::string> rows;
  };
  // The row keeps the cleaned text, not the term made from it: an empty percentage stores vat_pct=
  // while vatPct becomes 0, and +365 stays +365 while dlpDays becomes 365. Days that are no whole
  // number in range, such as 12.5 or 99999999999, are left out without an error. A key given twice
  // appears twice in the result but leaves one row, with the later value.
  const std::vector<Case> cases = {
      {"a percentage loses its sign and spaces",
       {particular("vat_pct", " 15 %")},
       {"vat_pct"},
       "vatPct",
       "15",
       {"vat_pct=15@contract.pdf|null"}},
      {"every trailing percent goes",
       {particular("retention_pct", " 10%% ")},
       {"retention_pct"},
       "retentionPct",
       "10",
       {"retention_pct=10@contract.pdf|null"}},
      {"an empty percentage is zero",
       {particular("vat_pct", "")},
       {"vat_pct"},
       "vatPct",
       "0",
       {"vat_pct=@contract.pdf|null"}},
      {"days with a sign", {particular("dlp", "+365")}, {"dlp"}, "dlpDays", 365, {"dlp=+365@contract.pdf|null"}},
      {"payment days",
       {particular("payment_days", "56")},
       {"payment_days"},
       "payDays",
       56,
       {"payment_days=56@contract.pdf|null"}},
      {"days in words are skipped",
       {particular("dlp", "365 days"), particular("dlp", "12.5"), particular("payment_days", "+"),
        particular("payment_days", "99999999999")},
       Json::array(),
       "",
       nullptr,
       {}},
      {"keys are compared exactly",
       {particular("VAT_PCT", "1"), particular(" vat_pct", "2"), particular("contract_sum", "3"),
        particular("delay_damages", "4")},
       Json::array(),
       "",
       nullptr,
       {}},
      {"dates",
       {particular("commencement", "2025-01-01"), particular("completion", "2026-06-30")},
       {"commencement", "completion"},
       "completion",
       "2026-06-30",
       {"commencement=2025-01-01@contract.pdf|null", "completion=2026-06-30@contract.pdf|null"}},
      {"the later of two values wins",
       {particular("vat_pct", "5"), particular("vat_pct", "15")},
       {"vat_pct", "vat_pct"},
       "vatPct",
       "15",
       {"vat_pct=15@contract.pdf|null"}},
      {"an array form",
       {JsonIn::array({"advance_pct", "Advance", "20", nullptr})},
       {"advance_pct"},
       "advancePct",
       "20",
       {"advance_pct=20@contract.pdf|null"}},
      {"nothing at all", {}, Json::array(), "", nullptr, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Rows would otherwise pile up from case to case. The terms are left alone, so the empty
    // percentage really changes vatPct, which the first case set to 15.
    exec("DELETE FROM contract_data");
    const int32_t v = version();
    const int64_t updates = events("update_terms"), applies = events("apply");
    auto e = apply(list(c.particulars));
    ASSERT_TRUE(is_ok(e)) << message_of(e);
    EXPECT_EQ(e.value, c.result);
    // One call is one save: the version goes up by one and one event of each action is written,
    // whether the list sets two terms, one or none.
    EXPECT_EQ(version(), v + 1);
    if (*c.member) {
      EXPECT_EQ(terms()[c.member], c.read);
    }
    EXPECT_EQ(rows(), c.rows);
    EXPECT_EQ(events("update_terms"), updates + 1);
    EXPECT_EQ(events("apply"), applies + 1);
    // Earlier cases leave their events behind, so the newest id is the one from this call. Its
    // text lists the keys that were applied, so skipped ones are absent and a repeated one appears
    // twice.
    EXPECT_EQ(scalar("SELECT after FROM audit_events WHERE action = 'apply' ORDER BY id DESC LIMIT 1"),
              Json({{"keys", c.result}, {"source", "contract.pdf"}}).dump());
  }
}

TEST_F(ApplyParticularsTest, AnEmptyDateClearsIt) {
  set_start("2025-01-01");
  // The blank is trimmed to an empty value, which for a date means null, where an empty percentage
  // means zero.
  auto e = apply(list({particular("commencement", " ")}));
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  EXPECT_EQ(terms()["start"], nullptr);
}

TEST_F(ApplyParticularsTest, RowsAreKeptPerKeyAndSource) {
  ASSERT_TRUE(is_ok(apply(list({particular("vat_pct", "5"), particular("dlp", "100")}), "a.pdf")));
  const std::string first_uuid = scalar("SELECT uuid FROM contract_data WHERE key = 'vat_pct'");
  ASSERT_TRUE(is_ok(apply(list({particular("vat_pct", "10")}), "a.pdf")));
  ASSERT_TRUE(is_ok(apply(list({particular("vat_pct", "15")}), "/other/b.pdf")));
  // The second apply replaced vat_pct for a.pdf and left dlp from the first; the third added a row
  // for its own source. The slash sorts before the letter a, hence /other/b.pdf comes before
  // a.pdf.
  EXPECT_EQ(rows(),
            (std::vector<std::string>{"dlp=100@a.pdf|null", "vat_pct=15@/other/b.pdf|null", "vat_pct=10@a.pdf|null"}));
  // The replaced row has a new uuid, so an apply writes a fresh row instead of changing the old
  // one in place.
  EXPECT_NE(scalar("SELECT uuid FROM contract_data WHERE key = 'vat_pct' AND source_file = 'a.pdf'"), first_uuid);
  EXPECT_EQ(terms()["vatPct"], "15");
}

TEST_F(ApplyParticularsTest, RefusalsLeaveTermsVersionAndRowsAsTheyWere) {
  // This start makes 2025-01-01 too early as a completion, and the 5 % applied next gives the
  // refusals a row and a term they could damage.
  set_start("2025-06-01");
  ASSERT_TRUE(is_ok(apply(list({particular("vat_pct", "5")}))));
  struct Case {
    const char* name;
    std::vector<JsonIn> particulars;
    std::string kind;
    std::string message;
    bool stale = false;
    const char* trigger = "";  // a table whose inserts fail
  };
  // In the first case vat_pct 9 is valid by itself, yet the bad dlp beside it keeps it from being
  // saved. An empty message means the text is not compared, just the kind.
  const std::vector<Case> cases = {
      {"negative days",
       {particular("vat_pct", "9"), particular("dlp", "-5")},
       "invalid",
       "Defects liability period must be between 0 and 3650 days."},
      {"a date in another form",
       {particular("commencement", "01/03/2024")},
       "invalid",
       "Start must be a date (YYYY-MM-DD)."},
      {"completion before the start",
       {particular("completion", "2025-01-01")},
       "invalid",
       "Completion must be on or after the start date."},
      {"a percentage that is no number", {particular("vat_pct", "fifteen")}, "invalid", "VAT must be a number."},
      {"a percentage over 100",
       {particular("retention_pct", "101")},
       "invalid",
       "Retention must be between 0 and 100 %."},
      {"a stale version",
       {particular("vat_pct", "9")},
       "conflict",
       "Someone saved a newer copy of this project.",
       true},
      {"the rows cannot be written", {particular("vat_pct", "9")}, "database", "", false, "contract_data"},
      {"the audit cannot be written", {particular("vat_pct", "9")}, "database", "", false, "audit_events"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The trigger lets the call get as far as its insert into that table and fail there, so
    // whatever it wrote before must be undone for the checks below to hold.
    if (*c.trigger)
      exec(std::string("CREATE TRIGGER refuse BEFORE INSERT ON ") + c.trigger +
           " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const int32_t v = version();
    const Json before = terms();
    const auto stored_rows = rows();
    const int64_t audit_rows = count("SELECT COUNT(*) FROM audit_events");
    auto e = apply(list(c.particulars), "contract.pdf", c.stale ? v - 1 : v);
    // Dropped before the ASSERT can leave the test, and before the next case creates a trigger of
    // the same name.
    if (*c.trigger) exec("DROP TRIGGER refuse");
    ASSERT_FALSE(is_ok(e));
    EXPECT_EQ(kind_of(e), c.kind);
    if (!c.message.empty()) {
      EXPECT_EQ(message_of(e), c.message);
    }
    if (c.stale) {
      EXPECT_EQ(e.value["currentVersion"], v);
    }
    EXPECT_EQ(version(), v);
    EXPECT_EQ(terms(), before);
    EXPECT_EQ(rows(), stored_rows);
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_events"), audit_rows);
  }
}

TEST_F(ApplyParticularsTest, ArgumentsAndAccessAreCheckedFirst) {
  // In turn: no value, a number as value, a page that is no whole number, and an array form with
  // three elements where the accepted one above has four.
  for (const JsonIn& bad : {JsonIn::array({{{"key", "vat_pct"}, {"label", "VAT"}}}),
                            JsonIn::array({{{"key", "vat_pct"}, {"label", "VAT"}, {"value", 15}}}),
                            JsonIn::array({{{"key", "vat_pct"}, {"label", "VAT"}, {"value", "1"}, {"page", 3.5}}}),
                            JsonIn::array({JsonIn::array({"vat_pct", "VAT", "1"})})}) {
    auto e = apply(bad);
    EXPECT_EQ(e.kind, Envelope::Kind::Rejected) << bad.dump();
  }
  EXPECT_EQ(call("apply_contract_particulars",
                 {{"projectId", project}, {"version", version()}, {"particulars", JsonIn::array()}, {"source", 5}})
                .kind,
            Envelope::Kind::Rejected);

  // Read while the first user is signed in, so the reader sends a current version and the refusal
  // cannot be put down to a stale one.
  const int32_t v = version();
  add_role("projects_read", {"projects"});
  const int32_t reader = create_user("reader", {"projects_read"});
  add_member(project, reader);
  sign_in("reader");
  auto e = apply(list({particular("vat_pct", "9")}), "contract.pdf", v);
  EXPECT_EQ(kind_of(e), "forbidden");
  EXPECT_EQ(version(), v);
  EXPECT_TRUE(rows().empty());
}

}  // namespace particular_cases
}  // namespace corvane::testing
