// Saved layouts and filters through the commands: who sees and changes which
// row, and the outer shape that the stored JSON texts must have.
#include <string>

#include "support/codes_fixture.h"

namespace corvane::testing {
namespace {

// Calls made through save() run as the admin, whose id the saved row carries in user_id; names()
// takes the user to list for.
class Layouts : public CodesFixture {
 protected:
  // Without an id the record asks for a new row; with one it asks to save over that row.
  static JsonIn layout(const std::string& name, bool shared, std::optional<int32_t> id = std::nullopt) {
    JsonIn l = {{"name", name},    {"window", "boq"}, {"shared", shared},
                {"columns", "{}"}, {"sort", "[]"},    {"filters", "{}"}};
    if (id) l["id"] = *id;
    return l;
  }
  Envelope save(int32_t project_id, const JsonIn& l) {
    return call("save_layout", {{"projectId", project_id}, {"layout", l}});
  }
  std::vector<std::string> names(int32_t user, int32_t project_id) {
    auto r = as_user(user, "list_layouts", {{"projectId", project_id}, {"window", "boq"}});
    EXPECT_TRUE(is_ok(r)) << message_of(r);
    std::vector<std::string> out;
    // A shared layout is marked with an asterisk, so one string compare checks both name and
    // sharing: "Team*" is shared, "mine" is personal.
    for (const auto& l : r.value) out.push_back(l["name"].get<std::string>() + (l["shared"] ? "*" : ""));
    return out;
  }
};

// The second case breaks both the sort text and the name, and the answer names the layout, so the
// JSON check comes first. The last shows that any valid JSON passes here, even null for columns
// and 5 for sort.
TEST_F(Layouts, TextsMustBeJsonBeforeTheNameIsLookedAt) {
  struct Case {
    std::string columns, sort, name, message;
  } cases[] = {
      {"", "[]", "L", "Invalid layout."},
      {"{}", "[", " ", "Invalid layout."},
      {"{}", "[]", " ", "Layout name is required (120 characters at most)."},
      {" null ", "5", "L", "ok"},
  };
  for (const auto& c : cases) {
    JsonIn l = layout(c.name, false);
    l["columns"] = c.columns;
    l["sort"] = c.sort;
    EXPECT_EQ(message_of(save(project, l)), c.message) << c.columns << " / " << c.sort;
  }
  // The query has no WHERE because only the last case stores a row. The spaces around null
  // survive, so the text is kept as sent, and group1, which was never sent, is NULL.
  EXPECT_EQ(scalar("SELECT columns || '|' || sort || '|' || (group1 IS NULL) FROM layouts"), " null |5|1");
}

TEST_F(Layouts, PersonalLayoutsFollowTheUserSharedOnesStayInTheirProject) {
  const int32_t other = add_user({"viewer", {"estimator"}, "viewer"});
  add_member(project, other);
  const int32_t mine = save(project, layout("mine", false)).value.get<int32_t>();
  const int32_t team =
      as_user(other, "save_layout", {{"projectId", project}, {"layout", layout("Team", true)}}).value.get<int32_t>();

  EXPECT_EQ(names(admin, project), (std::vector<std::string>{"Team*", "mine"}));
  // The personal layout was saved under the first project yet is listed in the other one; the
  // shared one is not.
  EXPECT_EQ(names(admin, other_project), (std::vector<std::string>{"mine"}));
  EXPECT_EQ(names(other, project), (std::vector<std::string>{"Team*"}));

  // From another project the shared layout is out of reach.
  EXPECT_EQ(message_of(save(other_project, layout("Team 2", true, team))), "Layout not found.");
  EXPECT_EQ(message_of(call("delete_layout", {{"projectId", other_project}, {"id", team}})), "Layout not found.");
  // Neither refused call may have removed the row.
  EXPECT_EQ(count("SELECT COUNT(*) FROM layouts WHERE id = ?1", team), 1);

  // Saving over keeps window and kind.
  JsonIn over = layout(" Mine too ", true, mine);
  over["window"] = "other";
  // Saving through the other project works because a personal layout is not tied to the project it
  // was made in.
  ASSERT_TRUE(is_ok(save(other_project, over)));
  // The name is trimmed, while the window stays boq although "other" was sent.
  EXPECT_EQ(scalar("SELECT name || '|' || window || '|' || user_id FROM layouts WHERE id = ?1", mine),
            "Mine too|boq|" + std::to_string(admin));
  // Membership of the project gives no hold on another user's personal layout, even by its id.
  EXPECT_EQ(message_of(as_user(other, "save_layout", {{"projectId", project}, {"layout", layout("x", false, mine)}})),
            "Layout not found.");

  // This user is never added to the project, so the listing is refused outright instead of coming
  // back empty.
  const int32_t outsider = add_user({"estimator", {"estimator"}});
  EXPECT_EQ(message_of(as_user(outsider, "list_layouts", {{"projectId", project}, {"window", "boq"}})),
            "You are not a member of this project.");
}

// The outer shape alone counts: the elements 1 and "a" inside rules are accepted. The case with
// both a cut-off text and a blank name shows that the rules are judged before the name.
TEST_F(Layouts, FiltersNeedAnObjectWithARulesArray) {
  struct Case {
    std::string rules, name, message;
  } cases[] = {
      {"", "F", "Invalid filter."},
      {"{}", "F", "Invalid filter."},
      {"[]", "F", "Invalid filter."},
      {"\"x\"", "F", "Invalid filter."},
      {"null", "F", "Invalid filter."},
      {R"({"rules":{}})", "F", "Invalid filter."},
      {R"({"rules":"x"})", "F", "Invalid filter."},
      {R"({"rules":[]} x)", "F", "Invalid filter."},
      {"{", " ", "Invalid filter."},
      {R"({"rules":[]})", " ", "Filter name is required (120 characters at most)."},
      {R"( {"x":1,"rules":[1,"a"]} )", " zeta ", "ok"},
      {R"({"rules":[]})", "Zulu", "ok"},
  };
  for (const auto& c : cases) {
    auto r = call("save_filter", {{"filter", {{"name", c.name}, {"rules", c.rules}}}});
    EXPECT_EQ(message_of(r), c.message) << c.rules;
  }
  Json listed = call("list_filters").value;
  // An assert, since the lines below index both entries.
  ASSERT_EQ(listed.size(), 2u);
  // Zulu was saved second but is listed first, so the list is not in order of saving.
  EXPECT_EQ(listed[0]["name"], "Zulu");
  EXPECT_EQ(listed[1]["name"], "zeta");
  // The name loses its outer spaces, but the rules text comes back exactly as sent.
  EXPECT_EQ(listed[1]["rules"], R"( {"x":1,"rules":[1,"a"]} )");
}

TEST_F(Layouts, FiltersBelongToTheirOwnerAlone) {
  const int32_t site = add_user({"site", {"site"}});  // no window access at all
  auto r = as_user(site, "save_filter", {{"filter", {{"name", "Mine"}, {"rules", R"({"rules":[]})"}}}});
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  const int32_t id = r.value.get<int32_t>();
  // Even the admin sees nothing of another user's filters.
  EXPECT_EQ(call("list_filters").value, Json::array());

  auto over = call("save_filter", {{"filter", {{"id", id}, {"name", "Taken"}, {"rules", R"({"rules":[]})"}}}});
  EXPECT_EQ(message_of(over), "Filter not found.");
  EXPECT_EQ(message_of(call("delete_filter", {{"id", id}})), "Filter not found.");
  EXPECT_EQ(scalar("SELECT name FROM filters WHERE id = ?1", id), "Mine");

  EXPECT_TRUE(is_ok(as_user(site, "delete_filter", {{"id", id}})));
  // Zero rows also proves that the refused save did not add "Taken" as a new filter.
  EXPECT_EQ(count("SELECT COUNT(*) FROM filters"), 0);
}

}  // namespace
}  // namespace corvane::testing
