// The thresholds through the dispatcher: defaults, the checks of a save in
// their order, the stored text and its audit event, and the lenient reading
// of texts stored by older versions or other programs.
#include <gtest/gtest.h>

#include <string>

#include "support/control_fixture.h"

namespace corvane::testing {
namespace {

// save() and get() go through the commands, while stored() and store() reach the settings row by
// SQL. So a test can plant text that a save would refuse, and see exactly what a save wrote.
class ThresholdsTest : public ControlFixture {
 protected:
  // Without `at` the version is read at the moment of the call, so several saves in one test each
  // carry the current one. A test of the lock passes a stale number.
  Envelope save(const JsonIn& thresholds, std::optional<int32_t> at = std::nullopt) {
    return call("set_thresholds",
                {{"projectId", project}, {"version", at.value_or(version())}, {"thresholds", thresholds}});
  }
  static JsonIn dto(const std::string& cpi, const std::string& spi, int32_t vo_age = 60, int32_t notice_days = 28) {
    return {{"cpi", cpi}, {"spi", spi}, {"voAge", vo_age}, {"noticeDays", notice_days}};
  }
  Json get() {
    auto r = call("get_thresholds", {{"projectId", project}});
    EXPECT_TRUE(is_ok(r)) << message_of(r);
    return r.value;
  }
  std::string stored() { return scalar("SELECT thresholds FROM project_settings WHERE project_id = ?1", project); }
  void store(const std::string& text) {
    insert("UPDATE project_settings SET thresholds = ?2 WHERE project_id = ?1", project, text);
  }
};

TEST_F(ThresholdsTest, NewProjectReadsTheDefaults) {
  EXPECT_EQ(get().dump(), R"({"cpi":"0.95","spi":"0.9","voAge":60,"noticeDays":28})");
}

TEST_F(ThresholdsTest, SaveChecksTheValuesInOrder) {
  const std::string range = "CPI and SPI thresholds are between 0 and 2.";
  const std::string days = "The VO age is at least 1 day and the notice period cannot be negative.";
  struct Case {
    const char* name;
    JsonIn thresholds;
    std::string message;  // "ok" when saved
  };
  // Zero is outside the range and 2 is inside it. The order is cpi as a number, spi as a number,
  // the range, then the ages: "abc" with "x" names CPI, and 3 with a VO age of 0 reports the
  // range. "1,500" is read as 1500, hence above 2.
  const Case cases[] = {
      {"upper and lower bounds", dto("2", "0.0001"), "ok"},
      {"smallest ages", dto("1", "1", 1, 0), "ok"},
      {"zero", dto("0", "1"), range},
      {"negative", dto("-0.5", "1"), range},
      {"above two", dto("2.01", "1"), range},
      {"blank reads as zero", dto("", "1"), range},
      {"thousands commas removed", dto("1,500", "1"), range},
      {"cpi not a number", dto("abc", "x"), "CPI must be a number."},
      {"spi not a number", dto("1", "x"), "SPI must be a number."},
      {"range before ages", dto("3", "1", 0), range},
      {"vo age zero", dto("1", "1", 0), days},
      {"notice days negative", dto("1", "1", 60, -1), days},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(message_of(save(c.thresholds)), c.message);
  }
}

TEST_F(ThresholdsTest, TheArgumentReaderRefusesMalformedThresholds) {
  // In turn: a missing key, a ratio sent as a number, a float for an integer even though it is
  // whole, a fraction, and 2^32, which does not fit in 32 bits.
  const JsonIn cases[] = {
      {{"cpi", "1"}, {"spi", "1"}, {"voAge", 60}},
      {{"cpi", 1}, {"spi", "1"}, {"voAge", 60}, {"noticeDays", 28}},
      {{"cpi", "1"}, {"spi", "1"}, {"voAge", 60.0}, {"noticeDays", 28}},
      {{"cpi", "1"}, {"spi", "1"}, {"voAge", 60}, {"noticeDays", 60.5}},
      {{"cpi", "1"}, {"spi", "1"}, {"voAge", 4294967296LL}, {"noticeDays", 28}},
  };
  const std::string before = stored();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dump());
    EXPECT_EQ(message_of(save(c)).rfind("rejected: ", 0), 0u);
  }
  EXPECT_EQ(stored(), before);
}

TEST_F(ThresholdsTest, SaveStoresSortedNumbersKeepsOtherKeysAndAudits) {
  store(R"({"zeta":[1],"cpi":0.95,"spi":0.9,"voAge":60,"noticeDays":28,"alpha":"x"})");
  const int32_t v = version();
  // " 1.50 " is trimmed and stored as the number 1.5, and "1" as 1.0, which reads back as "1". The
  // keys zeta and alpha are unknown to the command and must survive the save.
  ASSERT_TRUE(is_ok(save(dto(" 1.50 ", "1", 45, 0))));
  EXPECT_EQ(stored(), R"({"alpha":"x","cpi":1.5,"noticeDays":0,"spi":1.0,"voAge":45,"zeta":[1]})");
  EXPECT_EQ(get().dump(), R"({"cpi":"1.5","spi":"1","voAge":45,"noticeDays":0})");
  EXPECT_EQ(version(), v + 1);
  // The before text is sorted too, although the row held its keys unsorted, so it is not a plain
  // copy of the old column.
  EXPECT_EQ(scalar("SELECT entity || '|' || entity_id || '|' || action || '|' || before || '|' || after FROM "
                   "audit_events WHERE entity = 'thresholds'"),
            "thresholds|" + std::to_string(project) +
                R"(|update|{"alpha":"x","cpi":0.95,"noticeDays":28,"spi":0.9,"voAge":60,"zeta":[1]}|)"
                R"({"alpha":"x","cpi":1.5,"noticeDays":0,"spi":1.0,"voAge":45,"zeta":[1]})");
}

TEST_F(ThresholdsTest, ValidationComesBeforeTheVersionLock) {
  const int32_t stale = version() - 1;
  // Both the value and the version are wrong here, and the answer is about the value.
  EXPECT_EQ(message_of(save(dto("0", "1"), stale)), "CPI and SPI thresholds are between 0 and 2.");
  auto r = save(dto("1", "1"), stale);
  EXPECT_EQ(kind_of(r), "conflict");
  EXPECT_EQ(r.value.value("currentVersion", 0), version());
}

TEST_F(ThresholdsTest, SaveWithoutASettingsRowIsNotFound) {
  exec("DELETE FROM project_settings");
  // Without a row, reading falls back to the defaults, but a save does not create one.
  EXPECT_EQ(get().dump(), R"({"cpi":"0.95","spi":"0.9","voAge":60,"noticeDays":28})");
  EXPECT_EQ(message_of(save(dto("1", "1"))), "Not found.");
}

TEST_F(ThresholdsTest, StoredValuesReadLenientlyEachFallingBackAlone) {
  struct Case {
    const char* stored;
    const char* read;
  };
  // A ratio may be a number or a clean numeric string, but " 1" and true fall back to the default.
  // An age must be an integer: "45" and 45.0 give 60. The limits of a save are not applied, so 5
  // and -3 come through. 9999999999 is cut to the largest 32-bit value, while 2^63, too big for a
  // signed 64-bit integer, gives the default.
  const Case cases[] = {
      {R"({"cpi":"1.2","spi":1e-7,"voAge":"45","noticeDays":-5})",
       R"({"cpi":"1.2","spi":"0.0000001","voAge":60,"noticeDays":-5})"},
      {R"({"cpi":" 1","spi":true,"voAge":45.0,"noticeDays":9223372036854775808})",
       R"({"cpi":"0.95","spi":"0.9","voAge":60,"noticeDays":28})"},
      {R"({"cpi":5,"spi":"2.00","voAge":-3,"noticeDays":0})", R"({"cpi":"5","spi":"2","voAge":-3,"noticeDays":0})"},
      {R"({"voAge":9999999999})", R"({"cpi":"0.95","spi":"0.9","voAge":2147483647,"noticeDays":28})"},
      {"[1,2]", R"({"cpi":"0.95","spi":"0.9","voAge":60,"noticeDays":28})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    store(c.stored);
    EXPECT_EQ(get().dump(), c.read);
  }
}

TEST_F(ThresholdsTest, AStoredNonObjectIsReplacedByTheSavedThresholds) {
  store("[1,2]");
  ASSERT_TRUE(is_ok(save(dto("1", "0.5", 30, 14))));
  EXPECT_EQ(stored(), R"({"cpi":1.0,"noticeDays":14,"spi":0.5,"voAge":30})");
}

TEST_F(ThresholdsTest, TheRegistersReadTheNoticePeriodByTheSameRule) {
  // A float, a string and a text that is not an object all give the default of 28, as in
  // get_thresholds.
  const std::pair<const char*, int> cases[] = {
      {R"({"noticeDays":14})", 14}, {R"({"noticeDays":14.0})", 28}, {R"({"noticeDays":"14"})", 28}, {"7", 28}};
  for (const auto& [text, days] : cases) {
    SCOPED_TRACE(text);
    store(text);
    auto r = call("list_register", {{"projectId", project}, {"register", "claims"}});
    ASSERT_TRUE(is_ok(r)) << message_of(r);
    EXPECT_EQ(r.value.value("noticeDays", -1), days);
  }
}

TEST_F(ThresholdsTest, AccessIsCheckedPerCommand) {
  // A viewer may read the thresholds but not save them. The payment role in the second sign-in may
  // not even read them.
  sign_in_member("costco", {"cost"}, "viewer");
  EXPECT_TRUE(is_ok(call("get_thresholds", {{"projectId", project}})));
  EXPECT_EQ(message_of(save(dto("1", "1"))), "This edition is read-only.");
  sign_in_member("payqs", {"payment"});
  EXPECT_EQ(message_of(call("get_thresholds", {{"projectId", project}})), "You do not have permission to do this.");
}

}  // namespace
}  // namespace corvane::testing
