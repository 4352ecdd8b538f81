// Calls of the structure commands over the BoQ fixture, and read-backs of the
// order and tree a bill ends up with.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/boq_fixture.h"

namespace corvane::testing {

// Sends the add, move and indent commands, then reads the tables directly to show the bill's
// resulting order and tree. Each command passes the version() read at the moment of its call, so a
// test can chain calls without carrying the version along.
class StructureFixture : public BoqFixture {
 protected:
  Envelope add(int32_t bill, std::optional<int32_t> after, std::optional<int32_t> parent, const std::string& ref,
               const std::string& qty = "0") {
    JsonIn item = {{"billId", bill}, {"ref", ref},  {"description", ""}, {"unit", ""},
                   {"qty", qty},     {"rate", "0"}, {"isSummary", false}};
    // An absent id leaves its key out of the item instead of sending null.
    if (after) item["afterId"] = *after;
    if (parent) item["parentId"] = *parent;
    return call("add_boq_item", {{"projectId", project}, {"version", version()}, {"item", item}});
  }
  Envelope move(int32_t item, int32_t direction) {
    return call("move_boq_item",
                {{"projectId", project}, {"version", version()}, {"itemId", item}, {"direction", direction}});
  }
  Envelope indent(int32_t item, bool in) {
    return call("indent_boq_item", {{"projectId", project}, {"version", version()}, {"itemId", item}, {"indent", in}});
  }

  // The bill's live items as (ref, sort), in view order.
  std::vector<std::pair<std::string, int32_t>> order(int32_t bill) {
    std::vector<std::pair<std::string, int32_t>> out;
    auto conn = db();
    // Items sharing a sort value fall back to id order, so the result is repeatable and the pairs
    // still show the tie.
    auto st = conn->query("SELECT ref, sort FROM boq_items WHERE bill_id = ?1 AND deleted_at IS NULL ORDER BY sort, id",
                          bill);
    // A failed expectation does not end the test, so the loop checks st.ok() again before it
    // touches the statement.
    EXPECT_TRUE(st.ok());
    while (st.ok() && st->step().value()) out.emplace_back(st->text(0), st->int32(1));
    return out;
  }
  std::vector<std::string> refs(int32_t bill) {
    std::vector<std::string> out;
    for (auto& [ref, sort] : order(bill)) out.push_back(ref);
    return out;
  }
  // An item without a parent gives the text 'NULL', not an empty string.
  std::string parent_ref(int32_t item) {
    return scalar(
        "SELECT COALESCE((SELECT p.ref FROM boq_items p WHERE p.id = i.parent_id), 'NULL') "
        "FROM boq_items i WHERE i.id = ?1",
        item);
  }
  int32_t id_of(const std::string& ref) { return std::stoi(scalar("SELECT id FROM boq_items WHERE ref = ?1", ref)); }
  std::vector<std::string> batch_items(const std::string& label) {
    std::vector<std::string> out;
    auto conn = db();
    // Gives one ref per matching log row in log order, so an item logged twice under the label
    // appears twice.
    auto st = conn->query(
        "SELECT i.ref FROM edit_log l JOIN boq_items i ON i.id = l.row_id WHERE l.label = ?1 ORDER BY l.id", label);
    EXPECT_TRUE(st.ok());
    while (st.ok() && st->step().value()) out.push_back(st->text(0));
    return out;
  }
};

using Order = std::vector<std::pair<std::string, int32_t>>;
using Refs = std::vector<std::string>;

}  // namespace corvane::testing
