// The EPS tree through its commands: positions among siblings, names, the
// rules that keep the tree whole, who sees which projects, and the audit.
#include <gtest/gtest.h>

#include <optional>

#include "support/project_fixture.h"

namespace corvane::testing {
namespace {

// Runs the EPS commands through call() and checks both the reply and the rows left in eps_nodes
// and audit_events. The tests grow small trees under root_node, the one node a new workspace
// holds, and carry the ids from the add helpers into later rename, move and delete calls. Order
// matters within a test, because a new sort value follows from the siblings alive at that moment.
// It matters too for sign_in, which changes the user behind the calls after it, and for
// refuse_audit_rows, which makes later changes fail, so setup rows come before it.
class EpsTest : public ProjectFixture {
 protected:
  // Without a parent the parentId key is left out of the arguments rather than sent as null, and
  // the node lands at the top level. A refused call is recorded with EXPECT only, so the test runs
  // on with whatever value the reply holds.
  Json add(std::optional<int32_t> parent, const std::string& name) {
    JsonIn args = {{"name", name}};
    if (parent) args["parentId"] = *parent;
    auto r = call("add_eps_node", args);
    EXPECT_TRUE(is_ok(r)) << message_of(r);
    return r.value;
  }
  int32_t add_id(std::optional<int32_t> parent, const std::string& name) { return add(parent, name)["id"]; }
  // Reads the row itself because the move command answers null and so cannot report the new
  // position.
  int sort_of(int32_t id) { return std::stoi(scalar("SELECT sort FROM eps_nodes WHERE id = " + std::to_string(id))); }
  int64_t audit_count() { return count("SELECT COUNT(*) FROM audit_events WHERE entity = 'eps_node'"); }
};

TEST_F(EpsTest, ANewWorkspaceHoldsOnlyTheEnterpriseNode) {
  auto r = call("get_eps_tree");
  ASSERT_TRUE(is_ok(r)) << message_of(r);
  // Comparing the dumped text also pins the key order, the null parent and the absence of further
  // keys.
  EXPECT_EQ(r.value.dump(), R"({"nodes":[{"id":)" + std::to_string(root_node) +
                                R"(,"parentId":null,"name":"Enterprise","sort":0}],"projects":[]})");
}

// A new sort is the highest sort among live siblings plus one, or 0 when there are none.
TEST_F(EpsTest, NewNodesGoBehindTheirLiveSiblings) {
  Json first = add(root_node, "  Region A ");
  EXPECT_EQ(first.dump(), R"({"id":)" + first["id"].dump() + R"(,"parentId":)" + std::to_string(root_node) +
                              R"(,"name":"Region A","sort":0})");
  const int32_t second = add_id(root_node, "Region B");
  EXPECT_EQ(sort_of(second), 1);
  ASSERT_TRUE(is_ok(call("delete_eps_node", {{"id", second}})));
  // B held 1 but is deleted, so the highest live sort is Region A's 0 and C takes 1 again.
  EXPECT_EQ(add(root_node, "C")["sort"], 1);
  ASSERT_TRUE(is_ok(call("delete_eps_node", {{"id", first["id"]}})));
  // Only C is live now, with sort 1, so D gets 2. Counting the siblings would give 1 and collide
  // with C.
  EXPECT_EQ(add(root_node, "D")["sort"], 2);
  // Top-level nodes form a sibling group of their own: Enterprise has 0, so Top gets 1.
  EXPECT_EQ(add(std::nullopt, "Top")["sort"], 1);
}

TEST_F(EpsTest, NamesAreTrimmedAndBounded) {
  std::string arabic200;
  // This letter takes two bytes in UTF-8, so the string is 200 characters but 400 bytes; it passes
  // only if the limit counts characters.
  for (int i = 0; i < 200; ++i) arabic200 += "\u0628";
  struct Case {
    std::string name;
    std::string expected;
  } cases[] = {
      {" \t\n ", "Name is required."},
      {std::string(200, 'n'), "ok"},
      {std::string(201, 'n'), "Name is too long (200 characters at most)."},
      {arabic200, "ok"},
      {"  " + std::string(200, 'n') + "  ", "ok"},
  };
  // The target of the renames, so that one table of names checks both commands against the same
  // rule.
  const int32_t node = add_id(root_node, "Node");
  for (const auto& c : cases) {
    // message_of gives "ok" for a success, which lets one column hold both outcomes. The padded
    // name has 204 characters as sent and 200 once trimmed, so trimming has to come before the
    // length check.
    EXPECT_EQ(message_of(call("add_eps_node", {{"parentId", root_node}, {"name", c.name}})), c.expected) << c.name;
    EXPECT_EQ(message_of(call("rename_eps_node", {{"id", node}, {"name", c.name}})), c.expected) << c.name;
  }
  // Siblings may share a name.
  EXPECT_EQ(message_of(call("add_eps_node", {{"parentId", root_node}, {"name", "Node"}})), "ok");
}

// Adding checks the name before the parent, while renaming looks up the node before it checks the
// name. A deleted node is answered like an id that never existed.
TEST_F(EpsTest, MissingNodesAreReportedInTheirTurn) {
  const int32_t gone = add_id(root_node, "Gone");
  ASSERT_TRUE(is_ok(call("delete_eps_node", {{"id", gone}})));
  const int64_t nodes = count("SELECT COUNT(*) FROM eps_nodes");
  EXPECT_EQ(message_of(call("add_eps_node", {{"parentId", gone}, {"name", "Child"}})), "EPS node not found.");
  // Both the parent and the name are bad here, and the name is reported.
  EXPECT_EQ(message_of(call("add_eps_node", {{"parentId", 9999}, {"name", " "}})), "Name is required.");
  // Both are bad again, but for a rename the missing node is reported.
  EXPECT_EQ(message_of(call("rename_eps_node", {{"id", gone}, {"name", ""}})), "EPS node not found.");
  EXPECT_EQ(message_of(call("move_eps_node", {{"id", gone}})), "EPS node not found.");
  EXPECT_EQ(message_of(call("move_eps_node", {{"id", root_node}, {"parentId", gone}})), "EPS node not found.");
  EXPECT_EQ(message_of(call("delete_eps_node", {{"id", gone}})), "EPS node not found.");
  // The count takes in deleted rows too, so it would show a row inserted by a refused call.
  EXPECT_EQ(count("SELECT COUNT(*) FROM eps_nodes"), nodes);
}

TEST_F(EpsTest, ANodeCannotMoveInsideItself) {
  const int32_t a = add_id(root_node, "A");
  const int32_t child = add_id(a, "Child");
  const int32_t grandchild = add_id(child, "Grandchild");
  // The grandchild is two levels down, so comparing the target with the node and its direct
  // children would not be enough.
  for (int32_t target : {a, child, grandchild})
    EXPECT_EQ(message_of(call("move_eps_node", {{"id", a}, {"parentId", target}})),
              "A node cannot be moved inside itself.");
  // The only top-level node cannot go below one of its descendants either.
  EXPECT_EQ(message_of(call("move_eps_node", {{"id", root_node}, {"parentId", grandchild}})),
            "A node cannot be moved inside itself.");
  EXPECT_EQ(scalar("SELECT parent_id FROM eps_nodes WHERE id = " + std::to_string(a)), std::to_string(root_node));
  // The three events are the creations of A, Child and Grandchild; the refused moves add none.
  EXPECT_EQ(audit_count(), 3);
}

TEST_F(EpsTest, MovesPlaceTheNodeLastAmongItsNewSiblings) {
  const int32_t a = add_id(root_node, "A");
  const int32_t b = add_id(root_node, "B");
  const int32_t child = add_id(a, "Child");
  add_id(b, "Other");
  // Under its present parent it moves behind its siblings.
  ASSERT_TRUE(is_ok(call("move_eps_node", {{"id", a}, {"parentId", root_node}})));
  // A had 0 and B has 1, so A moves to 2. Position 0 stays unused, since the other siblings are
  // not renumbered.
  EXPECT_EQ(sort_of(a), 2);
  ASSERT_TRUE(is_ok(call("move_eps_node", {{"id", child}, {"parentId", b}})));
  // Other already holds 0 under B.
  EXPECT_EQ(sort_of(child), 1);
  ASSERT_TRUE(is_ok(call("move_eps_node", {{"id", child}, {"parentId", nullptr}})));
  // scalar gives an SQL NULL as the text "NULL".
  EXPECT_EQ(scalar("SELECT parent_id FROM eps_nodes WHERE id = " + std::to_string(child)), "NULL");
  EXPECT_EQ(sort_of(child), 1);
  // The newest move event is the one to the top level; it records the new parent and not the new
  // sort.
  EXPECT_EQ(scalar("SELECT after FROM audit_events WHERE action = 'move' ORDER BY id DESC LIMIT 1"),
            R"({"parentId":null})");

  // A top-level node moved to the top level: nothing changes, nothing is audited.
  const std::string updated = scalar("SELECT updated_at FROM eps_nodes WHERE id = " + std::to_string(child));
  const int64_t events = audit_count();
  // Leaving parentId out means the top level, the same as sending null.
  auto r = call("move_eps_node", {{"id", child}});
  ASSERT_TRUE(is_ok(r));
  EXPECT_TRUE(r.value.is_null());
  // A move under the same real parent does put the node last again, as A showed above; at the top
  // level the position is kept.
  EXPECT_EQ(sort_of(child), 1);
  EXPECT_EQ(scalar("SELECT updated_at FROM eps_nodes WHERE id = " + std::to_string(child)), updated);
  EXPECT_EQ(audit_count(), events);
}

TEST_F(EpsTest, OnlyEmptyNodesAndNeverTheLastTopLevelNodeAreDeleted) {
  // The root has no children yet, so this refusal comes from the top-level rule alone.
  EXPECT_EQ(message_of(call("delete_eps_node", {{"id", root_node}})), "The last top-level EPS node cannot be deleted.");
  const int32_t a = add_id(root_node, "A");
  const int32_t child = add_id(a, "Child");
  EXPECT_EQ(message_of(call("delete_eps_node", {{"id", a}})), "Only an empty EPS node can be deleted.");
  ASSERT_TRUE(is_ok(call("delete_eps_node", {{"id", child}})));

  JsonIn in = project_input("IN-A");
  in["epsNodeId"] = a;
  const int32_t project = create(in)["id"];
  // The child is deleted and no longer counts, so it is the project that keeps A from being empty.
  EXPECT_EQ(message_of(call("delete_eps_node", {{"id", a}})), "Only an empty EPS node can be deleted.");
  ASSERT_TRUE(is_ok(call("delete_project", {{"id", project}})));
  EXPECT_EQ(message_of(call("delete_eps_node", {{"id", a}})), "ok");

  // With a second top-level node either one may go when empty.
  const int32_t top = add_id(std::nullopt, "Second");
  ASSERT_TRUE(is_ok(call("delete_eps_node", {{"id", root_node}})));
  // The rule looks at live nodes: with the root deleted, Second has become the last one.
  EXPECT_EQ(message_of(call("delete_eps_node", {{"id", top}})), "The last top-level EPS node cannot be deleted.");
}

TEST_F(EpsTest, NodesAreListedBySortThenNameInByteOrder) {
  const int32_t a = add_id(root_node, "beta");
  add_id(root_node, "Alpha");
  // The first child of beta gets sort 0, the same as its parent. The list is flat and not in tree
  // order, so zulu still comes before Alpha, which is one level higher.
  add_id(a, "zulu");
  add_id(std::nullopt, "Zero");
  auto r = call("get_eps_tree");
  ASSERT_TRUE(is_ok(r));
  std::vector<std::string> names;
  for (const auto& n : r.value["nodes"]) names.push_back(n["name"]);
  // sort 0: Enterprise, beta, zulu (by name, capitals first); sort 1: Alpha, Zero.
  EXPECT_EQ(names, (std::vector<std::string>{"Enterprise", "beta", "zulu", "Alpha", "Zero"}));
}

TEST_F(EpsTest, EachUserSeesEveryNodeButOnlyTheirProjects) {
  create_project("B-2");
  create_project("A-1");
  const int32_t est = create_user("est", {"estimator"});
  (void)est;
  auto admin_tree = call("get_eps_tree");
  ASSERT_TRUE(is_ok(admin_tree));
  // An ASSERT, because the next lines index into the array.
  ASSERT_EQ(admin_tree.value["projects"].size(), 2u);
  // A-1 was created second but comes first, so projects are ordered by code and not by id.
  EXPECT_EQ(admin_tree.value["projects"][0]["code"], "A-1");
  EXPECT_EQ(admin_tree.value["projects"][0].size(), 16u);

  sign_in("est");
  auto tree = call("get_eps_tree");
  ASSERT_TRUE(is_ok(tree));
  EXPECT_EQ(tree.value["nodes"].size(), 1u);
  EXPECT_EQ(tree.value["projects"].dump(), "[]");
  create_project("C-3");
  // The creator becomes a member of the new project, so est sees C-3 while A-1 and B-2 stay
  // hidden.
  EXPECT_EQ(call("get_eps_tree").value["projects"].size(), 1u);
}

TEST_F(EpsTest, ViewersReadTheTreeButChangeNothing) {
  // The user holds the estimator role, so it is the viewer setting that refuses the changes below.
  create_user("view", {"estimator"}, "viewer");
  sign_in("view");
  EXPECT_TRUE(is_ok(call("get_eps_tree")));
  const char* read_only = "This edition is read-only.";
  EXPECT_EQ(message_of(call("add_eps_node", {{"name", "X"}})), read_only);
  EXPECT_EQ(message_of(call("rename_eps_node", {{"id", root_node}, {"name", "X"}})), read_only);
  EXPECT_EQ(message_of(call("move_eps_node", {{"id", root_node}})), read_only);
  // An administrator would be told that this is the last top-level node; the read-only answer
  // comes before that rule.
  EXPECT_EQ(message_of(call("delete_eps_node", {{"id", root_node}})), read_only);
}

TEST_F(EpsTest, ChangesAreAuditedWithoutAProject) {
  const int32_t node = add_id(root_node, " Name ");
  // The name is the same as the stored one, yet the rename is still audited, unlike a move from
  // the top level to the top level.
  ASSERT_TRUE(is_ok(call("rename_eps_node", {{"id", node}, {"name", "Name"}})));
  ASSERT_TRUE(is_ok(call("move_eps_node", {{"id", node}})));
  ASSERT_TRUE(is_ok(call("delete_eps_node", {{"id", node}})));
  auto conn = db();
  // COALESCE turns a missing state into "-", so rows without a before or after can be compared as
  // text.
  auto st = conn->prepare(
      "SELECT action, COALESCE(before, '-'), COALESCE(after, '-'), project_id IS NULL, entity_id FROM audit_events "
      "WHERE entity = 'eps_node' ORDER BY id");
  ASSERT_TRUE(st.ok());
  std::vector<std::string> rows;
  for (;;) {
    auto row = st->step();
    ASSERT_TRUE(row.ok());
    // step yields false once the rows are used up.
    if (!row.value()) break;
    EXPECT_EQ(st->int64(3), 1);
    EXPECT_EQ(st->int64(4), node);
    rows.push_back(st->text(0) + " " + st->text(1) + " " + st->text(2));
  }
  // The creation records the trimmed name. Its keys are in alphabetical order, whereas the reply
  // puts parentId before name.
  EXPECT_EQ(rows, (std::vector<std::string>{
                      R"(create - {"name":"Name","parentId":)" + std::to_string(root_node) + "}",
                      R"(rename {"name":"Name"} {"name":"Name"})",
                      R"(move - {"parentId":null})",
                      "delete - -",
                  }));
}

TEST_F(EpsTest, AChangeWhoseAuditFailsIsNotKept) {
  const int32_t node = add_id(root_node, "Keep");
  // Comes after the node is added, because that creation needs its own audit row.
  refuse_audit_rows();
  const int64_t nodes = count("SELECT COUNT(*) FROM eps_nodes");
  EXPECT_EQ(message_of(call("add_eps_node", {{"name", "Lost"}})), "audit refused");
  EXPECT_EQ(message_of(call("rename_eps_node", {{"id", node}, {"name", "Lost"}})), "audit refused");
  EXPECT_EQ(message_of(call("move_eps_node", {{"id", node}})), "audit refused");
  EXPECT_EQ(message_of(call("delete_eps_node", {{"id", node}})), "audit refused");
  EXPECT_EQ(count("SELECT COUNT(*) FROM eps_nodes"), nodes);
  // One text covers the name, the parent and the deletion mark. Had the move been kept, parent_id
  // would be NULL and the whole concatenation with it.
  EXPECT_EQ(scalar("SELECT name || ' ' || parent_id || ' ' || (deleted_at IS NULL) FROM eps_nodes WHERE id = " +
                   std::to_string(node)),
            "Keep " + std::to_string(root_node) + " 1");
}

}  // namespace
}  // namespace corvane::testing
