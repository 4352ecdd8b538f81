// The page setup: what is refused on saving, what is stored, and how a stored
// text that is not a whole record reads back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/reports_fixture.h"

namespace corvane::testing {
namespace {

// Tests either save through the command or write the stored text directly, then compare what
// loading gives back with a full record from setup().
class PageSetupCommands : public ReportsFixture {
 protected:
  // Builds a complete record from the default values and lays the changes over it. A key not in
  // the list is added, which lets tests pass unknown keys.
  static JsonIn setup(JsonIn changes = JsonIn::object()) {
    JsonIn s = {{"paper", "a4"}, {"orientation", "auto"}, {"marginMm", 15},  {"company", ""},
                {"header", ""},  {"footer", ""},          {"logo", nullptr}, {"lang", "en"}};
    for (auto& [k, v] : changes.items()) s[k] = v;
    return s;
  }
  Envelope save(const JsonIn& s) { return call("save_page_setup", {{"setup", s}}); }
  std::string loaded() {
    auto r = call("get_page_setup");
    EXPECT_TRUE(is_ok(r)) << message_of(r);
    return r.value.dump();
  }
  // What a user who saved nothing gets: the default, the workspace's name as the company.
  JsonIn proposed() { return setup({{"company", scalar("SELECT name FROM workspace WHERE id = 1")}}); }
  // Compared as exact text, so the order of the keys matters too. It must match the values in
  // setup().
  static constexpr const char* kDefault =
      R"({"paper":"a4","orientation":"auto","marginMm":15,"company":"","header":"","footer":"","logo":null,)"
      R"("lang":"en"})";
};

TEST_F(PageSetupCommands, AUserWhoNeverSavedGetsTheDefaultWithTheWorkspaceAsCompany) {
  // If the workspace had no name, the check below could not tell the proposed record from the
  // plain default.
  EXPECT_NE(proposed()["company"], "");
  EXPECT_EQ(JsonIn::parse(loaded()), proposed());
}

TEST_F(PageSetupCommands, SavesWhatTheListsAllowAndRefusesTheRest) {
  struct Case {
    JsonIn changes;
    const char* refusal;  // nullptr: saved
  };
  // Only paper and orientation are held to a list, and by exact case. Margins of -5 and 500 are
  // saved as given, and the company keeps its outer spaces.
  const std::vector<Case> cases = {
      {{{"paper", "a3"}, {"orientation", "landscape"}, {"marginMm", 0}}, nullptr},
      {{{"paper", "us-letter"}, {"orientation", "portrait"}, {"marginMm", -5}, {"logo", "/x/logo.png"}}, nullptr},
      {{{"marginMm", 500}, {"company", "  Firm  "}, {"lang", "ar"}}, nullptr},
      {{{"paper", "A4"}}, "Choose a paper size and orientation."},
      {{{"paper", "letter"}}, "Choose a paper size and orientation."},
      {{{"orientation", "Landscape"}}, "Choose a paper size and orientation."},
  };
  for (const auto& c : cases) {
    // Read again for each case because saved records carry over: a refusal must leave the last
    // saved one, here the margin of 500, untouched.
    const std::string before = loaded();
    auto r = save(setup(c.changes));
    if (c.refusal) {
      EXPECT_EQ(message_of(r), c.refusal) << c.changes.dump();
      EXPECT_EQ(loaded(), before) << c.changes.dump();
    } else {
      ASSERT_TRUE(is_ok(r)) << message_of(r);
      // A save replaces the whole record, so the logo of the second case is gone after the third.
      EXPECT_EQ(JsonIn::parse(loaded()), setup(c.changes)) << c.changes.dump();
    }
  }
}

TEST_F(PageSetupCommands, TheArgumentIsReadStrictlyButExtraKeysAreDropped) {
  JsonIn no_logo = setup();
  no_logo.erase("logo");
  no_logo["extra"] = 1;
  // A missing logo is read as null, the one key shown here that may be left out.
  ASSERT_TRUE(is_ok(save(no_logo)));
  EXPECT_EQ(loaded(), kDefault);  // a saved empty company stays empty
  EXPECT_EQ(scalar("SELECT value FROM user_settings WHERE key = 'pageSetup'"), kDefault);
  // A fraction for the margin or a number for the paper is the wrong type, and the argument is
  // rejected instead of being converted.
  for (const JsonIn& bad : {setup({{"marginMm", 12.5}}), setup({{"paper", 4}})}) {
    auto r = save(bad);
    EXPECT_EQ(r.kind, Envelope::Kind::Rejected) << bad.dump();
  }
}

TEST_F(PageSetupCommands, AStoredTextThatIsNotAWholeRecordReadsAsTheDefault) {
  const std::string fallback = proposed().dump();
  struct Case {
    std::string stored;
    std::string loaded;
  };
  const std::string b5 = setup({{"paper", "b5"}}).dump();
  // One unusable or missing field discards the whole record: the company "kept?" is lost along
  // with the margin of 12.5. An unknown key is dropped and the rest is kept.
  const std::vector<Case> cases = {
      {setup({{"marginMm", 12.5}, {"company", "kept?"}}).dump(), fallback},
      {setup({{"paper", 3}}).dump(), fallback},
      {R"({"paper":"a3"})", fallback},
      {"[1,2]", fallback},
      {"{}", fallback},
      // Values outside the lists are kept: the PDF falls back, not the record.
      {b5, b5},
      {setup({{"zzz", true}}).dump(), setup().dump()},
  };
  for (const auto& c : cases) {
    // The text is inserted directly because saving would refuse most of these values. Clearing the
    // table first leaves the new row as the only one.
    exec("DELETE FROM user_settings");
    insert("INSERT INTO user_settings (user_id, key, value) VALUES (?1, 'pageSetup', ?2)", admin_id, c.stored);
    EXPECT_EQ(JsonIn::parse(loaded()), JsonIn::parse(c.loaded)) << c.stored;
  }
}

TEST_F(PageSetupCommands, EachUserKeepsTheirOwnAndViewersMaySave) {
  create_user("viewer", {"payment"}, "viewer");
  sign_in("viewer");
  ASSERT_TRUE(is_ok(save(setup({{"paper", "a3"}}))));
  sign_in_admin();
  // The Administrator has saved nothing, so the proposal still comes back after the viewer's save.
  EXPECT_EQ(JsonIn::parse(loaded()), proposed());
  sign_in("viewer");
  EXPECT_EQ(JsonIn::parse(loaded())["paper"], "a3");
}

}  // namespace
}  // namespace corvane::testing
