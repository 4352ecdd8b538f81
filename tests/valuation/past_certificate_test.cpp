// Adding past certificates through the command: the row and its stored
// values, the order in which inputs are refused, the place of a certificate
// in the sequence of applications, the version lock and the audit trail.
#include <string>
#include <vector>

#include "support/valuation_fixture.h"

namespace corvane::testing {
namespace {

// Sends past certificates through the add_history_period command and checks both the reply and the
// stored rows, version and audit entries. The helpers build a valid request, and each test changes
// the one part it is about. An accepted certificate becomes the last application, so tests that
// add several to one project must give each a later cut-off. Refusal tests read the version and
// row count before the call and expect both unchanged after it.
class PastCertificateTest : public HeaderFixture {
 protected:
  // A consistent record with the eight required values. The optional net and vat are left out, and
  // the command stores them as null.
  static JsonIn hist() {
    return {{"wd", "1000"},    {"vo", "0"},   {"claims", "0"}, {"mos", "0"},
            {"gross", "1000"}, {"ret", "50"}, {"adv", "0"},    {"ded", "0"}};
  }
  // With certifiedAt null the command falls back to the cut-off for the submission and
  // certification dates.
  static JsonIn args(const std::string& cutoff, const std::string& status = "certified", JsonIn h = hist()) {
    return {{"cutoff", cutoff}, {"status", status}, {"certifiedAt", nullptr}, {"ipcRef", "IPC"}, {"hist", h}};
  }
  // Quotes the stored version unless the case gives one.
  Envelope add(JsonIn a, std::optional<int32_t> v = std::nullopt) {
    a["projectId"] = project;
    // Read at the moment of the call, so requests can be built before the set-up has settled the
    // version. A test for stale copies passes its own number.
    a["version"] = v.value_or(version());
    return call("add_history_period", a);
  }
  // Counts deleted rows as well, so a refused call cannot hide a row it left behind.
  int64_t periods() { return count("SELECT COUNT(*) FROM periods WHERE project_id = ?1", project); }
};

TEST_F(PastCertificateTest, FirstCertificateIsStoredAsTypedAndReadBack) {
  JsonIn h = hist();
  h["wd"] = "1,250.50";
  h["vo"] = "";
  h["net"] = "abc";  // net and vat are kept but never tested
  // The cut-off is trimmed and padded to 2024-03-05 and the reference is trimmed, while the
  // amounts in the record stay exactly as typed.
  JsonIn a = args(" 2024-3-5 ", "paid", h);
  a["ipcRef"] = "  IPC-01 ";
  const int32_t before = version();
  auto e = add(a);
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  ASSERT_TRUE(e.value.is_number_integer());
  const int32_t id = e.value.get<int32_t>();
  EXPECT_EQ(version(), before + 1);
  EXPECT_EQ(scalar("SELECT id FROM periods WHERE project_id = ?1 AND no = 1", project), std::to_string(id));

  // Joining the columns checks them in one comparison. In SQL a single NULL turns the whole joined
  // text into NULL, which is why the nullable columns further down are wrapped in IFNULL.
  EXPECT_EQ(column(id, "cutoff || '|' || status || '|' || hist_only || '|' || ipc_ref"), "2024-03-05|paid|1|IPC-01");
  EXPECT_EQ(column(id, "submitted_at || '|' || certified_at"), "2024-03-05|2024-03-05");
  EXPECT_EQ(column(id,
                   "mos_c || '|' || paid_amount_c || '|' || notes || '|' || IFNULL(paid_at, 'none') || '|' || "
                   "IFNULL(mos_appr_c, 'none') || '|' || IFNULL(ded_c, 'none')"),
            "0|0||none|none|none");
  // Stored in the fixed order of the record's fields, not in the order sent, with vat written as
  // null although the request left it out.
  EXPECT_EQ(column(id, "hist"),
            R"({"wd":"1,250.50","vo":"","claims":"0","mos":"0","gross":"1000","ret":"50","adv":"0","ded":"0",)"
            R"("net":"abc","vat":null})");
  EXPECT_EQ(column(id, "created_at = updated_at"), "1");
  // The audit snapshot holds the same record with its keys sorted.
  EXPECT_EQ(last_audit(), "add_history|" + std::to_string(id) + "|" + std::to_string(project) + "|none|" +
                              R"({"adv":"0","claims":"0","ded":"0","gross":"1000","mos":"0","net":"abc","ret":"50",)"
                              R"("vat":null,"vo":"","wd":"1,250.50"})");

  const Json d = detail(id);
  EXPECT_EQ(d["hist"].dump(),
            R"({"wd":"1,250.50","vo":"","claims":"0","mos":"0","gross":"1000","ret":"50","adv":"0","ded":"0",)"
            R"("net":"abc","vat":null})");
  EXPECT_EQ(d["summary"]["histOnly"], true);
  EXPECT_EQ(d["summary"]["status"], "paid");
  EXPECT_EQ(d["summary"]["ipcRef"], "IPC-01");
  // The status is paid, yet no payment date exists: the command takes none and does not derive one
  // from the certification date.
  EXPECT_EQ(d["summary"]["paidAt"], nullptr);
  const Json view = periods_view();
  EXPECT_EQ(view["version"], before + 1);
  ASSERT_EQ(view["periods"].size(), 1u);
  EXPECT_EQ(view["periods"][0]["cutoff"], "2024-03-05");
}

TEST_F(PastCertificateTest, CertificationDateIsKeptAsGiven) {
  JsonIn a = args("2024-01-31");
  // Unlike the cut-off, this text is neither trimmed nor parsed; the blanks around it reach both
  // date columns.
  a["certifiedAt"] = " 15 Feb 2024 ";
  auto e = add(a);
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  EXPECT_EQ(column(e.value.get<int32_t>(), "submitted_at || '|' || certified_at"), " 15 Feb 2024 | 15 Feb 2024 ");
  a = args("2024-02-29");
  // A missing key must behave like the null that args sends: the cut-off stands in for both dates.
  a.erase("certifiedAt");
  e = add(a);
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  EXPECT_EQ(column(e.value.get<int32_t>(), "submitted_at || '|' || certified_at"), "2024-02-29|2024-02-29");
}

TEST_F(PastCertificateTest, AmountsReadAsNumbersPass) {
  // Blank texts count as readable amounts. Commas, outer blanks, a sign and an exponent are also
  // accepted, and each text is stored unchanged.
  const std::vector<std::string> texts = {"", "   ", "1,250.50", " -12.5 ", "1e3", "1,000,000"};
  int day = 1;
  for (const auto& t : texts) {
    SCOPED_TRACE(t);
    JsonIn h = hist();
    h["gross"] = t;
    // The certificates pile up in one project, so the cut-off moves on by a day each time, from
    // 2024-01-11 to 2024-01-16.
    auto e = add(args("2024-01-" + std::to_string(10 + day++), "certified", h));
    ASSERT_TRUE(is_ok(e)) << message_of(e);
    EXPECT_EQ(column(e.value.get<int32_t>(), "json_extract(hist, '$.gross')"), t);
  }
}

// The expected order is cut-off date, status, amounts, open application, then the cut-off's place
// after the previous one. Cases with two faults pin that order, because the message must name the
// earlier check.
TEST_F(PastCertificateTest, InputRefusalsComeInOrderAndWriteNothing) {
  struct Case {
    const char* name;
    // The only application in the project before the call; empty means the project has none.
    std::optional<Period> last;
    JsonIn args;
    std::string message;
  };
  auto with = [](const char* key, const char* text) {
    JsonIn h = hist();
    h[key] = text;
    return h;
  };
  JsonIn bad_gross = with("gross", "abc");
  JsonIn two_bad = with("gross", "abc");
  // wd is tested before gross, so the message names Work done although gross is wrong too.
  two_bad["wd"] = "1.2.3";
  const Period certified{.no = 4, .cutoff = "2024-03-31", .status = "certified"};
  const std::vector<Case> cases = {
      {"not a date before a wrong status", std::nullopt, args("31/03/2024", "Certified", bad_gross),
       "Cut-off must be a date (YYYY-MM-DD)."},
      {"no such day", std::nullopt, args("2024-02-30"), "Cut-off must be a date (YYYY-MM-DD)."},
      {"blank cut-off", std::nullopt, args("  "), "Cut-off must be a date (YYYY-MM-DD)."},
      {"a wrong status before a wrong value", std::nullopt, args("2024-03-31", "Certified", bad_gross),
       "A past certificate is certified or paid."},
      {"a status with a trailing blank", std::nullopt, args("2024-03-31", "certified "),
       "A past certificate is certified or paid."},
      {"a draft status", std::nullopt, args("2024-03-31", "draft"), "A past certificate is certified or paid."},
      {"the first wrong value wins", std::nullopt, args("2024-03-31", "certified", two_bad),
       "Work done must be a number."},
      {"a wrong value before an open application", Period{.no = 2, .cutoff = "2024-01-31", .status = "draft"},
       args("2024-03-31", "certified", bad_gross), "Gross must be a number."},
      {"last application a draft", Period{.no = 2, .cutoff = "2024-01-31", .status = "draft"}, args("2024-03-31"),
       "Past certificates are added before the current applications. Remove the open application first."},
      {"an open application before an early cut-off", Period{.no = 2, .cutoff = "2024-05-31", .status = "submitted"},
       args("2024-03-31"),
       "Past certificates are added before the current applications. Remove the open application first."},
      {"the same cut-off", certified, args("2024-03-31", "paid"),
       "The cut-off must be after the previous certificate's cut-off."},
      {"the same cut-off typed short", certified, args("2024-3-31", "paid"),
       "The cut-off must be after the previous certificate's cut-off."},
      {"an earlier cut-off", certified, args("2023-12-31"),
       "The cut-off must be after the previous certificate's cut-off."},
      // Amounts are money: within the stored range, to the cent, digits only.
      {"beyond the money range", std::nullopt,
       args("2024-03-31", "certified", with("gross", "99999999999999999999999.99")), "Gross is too large."},
      {"past the cent", std::nullopt, args("2024-03-31", "certified", with("ret", "12.3456")),
       "Retention must have at most 2 decimals."},
      {"an underscore between digits", std::nullopt, args("2024-03-31", "certified", with("wd", "1_000")),
       "Work done must be a number."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    insert("DELETE FROM periods WHERE project_id = ?1", project);
    if (c.last) add_period(*c.last);
    // Taken after the set-up row is inserted, so the comparison covers only what the refused call
    // did.
    const int32_t v = version();
    const int64_t rows = periods();
    auto e = add(c.args);
    EXPECT_EQ(kind_of(e), "invalid");
    EXPECT_EQ(message_of(e), c.message);
    EXPECT_EQ(version(), v);
    EXPECT_EQ(periods(), rows);
    EXPECT_EQ(period_audits(), 0);
  }
}

// The loop reuses one cut-off, which works only because each request is refused and stores
// nothing.
TEST_F(PastCertificateTest, EveryAmountIsTestedUnderItsLabel) {
  const std::vector<std::pair<const char*, const char*>> labels = {
      {"wd", "Work done"}, {"vo", "Variations"}, {"claims", "Claims"}, {"mos", "MOS"},
      {"gross", "Gross"},  {"ret", "Retention"}, {"adv", "Advance"},   {"ded", "Deductions"},
  };
  for (const auto& [key, label] : labels) {
    SCOPED_TRACE(key);
    JsonIn h = hist();
    // A blank between digits is refused, while blanks around a number are accepted.
    h[key] = "12 34";
    auto e = add(args("2024-03-31", "certified", h));
    EXPECT_EQ(message_of(e), std::string(label) + " must be a number.");
  }
  JsonIn h = hist();
  h["vat"] = "n/a";
  // Also shows that the eight refusals left no row: a certificate stored with this cut-off would
  // make it fail as not later.
  EXPECT_TRUE(is_ok(add(args("2024-03-31", "certified", h))));
}

TEST_F(PastCertificateTest, CertificatesFollowTheLastLiveApplication) {
  // A certified application of the system itself, then a deleted one.
  add_period({.no = 1, .cutoff = "2024-01-31", .status = "certified"});
  add_period({.no = 2, .cutoff = "2024-02-29", .status = "draft"});
  // Number 2 and the cut-off 2024-02-29 now belong to a deleted row. Neither may count, so the
  // next certificate takes number 2 again and may have an earlier cut-off.
  insert("UPDATE periods SET deleted_at = '2024-03-01T00:00:00+00:00' WHERE project_id = ?1 AND no = 2", project);

  auto e = add(args("2024-02-01", "paid"));  // before the deleted draft's cut-off: only live rows count
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  const int32_t second = e.value.get<int32_t>();
  e = add(args("2024-02-02", "certified"));  // one day later is enough
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  const int32_t third = e.value.get<int32_t>();
  EXPECT_EQ(column(second, "no"), "2");
  EXPECT_EQ(column(third, "no"), "3");

  // The applications opened afterwards continue the sequence.
  e = call("start_next_period", {{"projectId", project}, {"version", version()}, {"cutoff", "2024-02-10"}});
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  const Json view = periods_view();
  // Four live rows, numbers 1 to 4; the deleted draft is not listed.
  ASSERT_EQ(view["periods"].size(), 4u);
  EXPECT_EQ(view["periods"][3]["no"], 4);
  // Index 2 is the second added certificate and index 3 the application just opened, which shows
  // that the history mark does not carry over.
  EXPECT_EQ(view["periods"][2]["histOnly"], true);
  EXPECT_EQ(view["periods"][3]["histOnly"], false);
}

// The version is compared last. Each step removes the fault reported before it, until only the
// version is left to refuse.
TEST_F(PastCertificateTest, StaleVersionLosesToInputChecksOnly) {
  const int32_t v = version();
  auto e = add(args("not a date"), v - 1);
  EXPECT_EQ(message_of(e), "Cut-off must be a date (YYYY-MM-DD).");
  add_period({.no = 1, .cutoff = "2024-01-31", .status = "submitted"});
  // A version ahead of the stored one is as wrong as one behind, yet the open application is still
  // reported first.
  e = add(args("2024-03-31"), v + 3);
  EXPECT_EQ(message_of(e),
            "Past certificates are added before the current applications. Remove the open application first.");

  // Closes the open application directly in the table, which leaves the project version at v.
  insert("UPDATE periods SET status = 'certified' WHERE project_id = ?1", project);
  e = add(args("2024-03-31"), v - 1);
  EXPECT_EQ(kind_of(e), "conflict");
  EXPECT_EQ(message_of(e), "Someone saved a newer copy of this project.");
  // A conflict returns the stored version with the message, so the caller can tell which copy is
  // current.
  EXPECT_EQ(e.value["currentVersion"], v);
  EXPECT_EQ(version(), v);
  EXPECT_EQ(periods(), 1);
  EXPECT_EQ(period_audits(), 0);
}

TEST_F(PastCertificateTest, FailedAuditLeavesNothingBehind) {
  const int32_t v = version();
  // From here the audit entry cannot be written. The certificate and the version step belong to
  // the same transaction, so both must be undone with it.
  refuse_audit_rows();
  auto e = add(args("2024-03-31"));
  EXPECT_EQ(kind_of(e), "database");
  EXPECT_EQ(version(), v);
  EXPECT_EQ(periods(), 0);
}

TEST_F(PastCertificateTest, AccessIsWriteOnPaymentApplicationsWithMembership) {
  for (const auto& c : access_refusals()) {
    SCOPED_TRACE(c.username);
    sign_in_as(c.username, c.roles, c.edition, c.member);
    // Month 13 would be refused as a date, so the forbidden reply proves that access was tested
    // first.
    auto e = add(args("2024-13-01"));  // access is checked before the input
    EXPECT_EQ(kind_of(e), "forbidden");
    EXPECT_EQ(message_of(e), c.message);
  }
  sign_in_as("payer", {"payment"}, "full", true);
  // The same call with a valid date passes for a member with the payment role, so the refusals
  // above come from access and not from the request.
  EXPECT_TRUE(is_ok(add(args("2024-03-31"))));
  call("lock_session");
  EXPECT_EQ(message_of(add(args("2024-04-30"))), "Please log in.");
  // Only the payer's certificate exists; neither the refused users nor the locked session added a
  // row.
  EXPECT_EQ(periods(), 1);
}

TEST_F(PastCertificateTest, ValuesOfTheWrongShapeRefuseTheCall) {
  struct Case {
    const char* name;
    JsonIn hist;
    // An empty message selects the accepting branch of the loop, so a refused case must always
    // carry its text.
    std::string message;  // empty: accepted, and stored as this text
    std::string stored{};
  };
  JsonIn missing = hist();
  missing.erase("ded");
  JsonIn number = hist();
  number["gross"] = 1000;
  JsonIn null_required = hist();
  null_required["wd"] = nullptr;
  JsonIn extra = hist();
  // Keys are matched with their case: WD is an unknown key and is ignored, so its number causes no
  // type error and wd keeps 1000.
  extra["WD"] = 5;
  extra["vat"] = nullptr;
  const std::string prefix = "rejected: invalid args `hist` for command `add_history_period`: ";
  // A record may also come as an array, read by position from wd to vat. It needs all ten places,
  // even for the optional net and vat, so nine values are refused; in the ten-value case the last
  // one, 0.5, lands in vat.
  const std::vector<Case> cases = {
      {"a required value missing", missing, prefix + "missing field `ded`"},
      {"a number", number, prefix + "invalid type: integer `1000`, expected a string"},
      {"null in a required value", null_required, prefix + "invalid type: null, expected a string"},
      {"a text in place of the record", "1000", prefix + "invalid type: string \"1000\", expected struct Hist"},
      {"nine values in an array",
       {"1", "2", "3", "4", "5", "6", "7", "8", nullptr},
       prefix + "invalid length 9, expected struct Hist with 10 elements"},
      {"ten values in an array",
       {"1", "2", "3", "4", "5", "6", "7", "8", nullptr, "0.5"},
       "",
       R"({"wd":"1","vo":"2","claims":"3","mos":"4","gross":"5","ret":"6","adv":"7","ded":"8","net":null,)"
       R"("vat":"0.5"})"},
      {"other keys ignored, vat null", extra, "",
       R"({"wd":"1000","vo":"0","claims":"0","mos":"0","gross":"1000","ret":"50","adv":"0","ded":"0",)"
       R"("net":null,"vat":null})"},
  };
  int day = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int64_t rows = periods();
    // The day moves on for refused cases too. Gaps between cut-offs do no harm, and the two
    // accepted cases come out in rising order.
    auto e = add(args("2024-01-" + std::to_string(10 + day++), "certified", c.hist));
    if (c.message.empty()) {
      ASSERT_TRUE(is_ok(e)) << message_of(e);
      EXPECT_EQ(column(e.value.get<int32_t>(), "hist"), c.stored);
    } else {
      EXPECT_EQ(message_of(e), c.message);
      EXPECT_EQ(periods(), rows);
    }
  }
}

}  // namespace
}  // namespace corvane::testing
