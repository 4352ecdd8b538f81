/*
 * Puts together the saved mapping, the choices the preferred schedule version offers and the cost
 * mapped to each bill. The choices are the WBS tree with costs rolled up to the parents, and the
 * activity codes grouped by type. Mapped costs come from resolving the saved keys to activities
 * and summing those activities' monthly costs. Without a preferred version the view carries the
 * saved mapping alone.
 */
#include "repo/schedule/mapping_view.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "app/module_keys.h"
#include "repo/common/rows.h"
#include "repo/schedule/bill_activities.h"
#include "repo/schedule/mapping.h"
#include "util/numbers.h"
#include "util/text.h"

namespace corvane {
namespace {

struct WbsRow {
  std::string ext_id;
  std::optional<std::string> parent;
  std::string code;
  std::string name;
};

// The trim keeps a missing part from leaving a stray space: code "A1" with an empty name gives
// "A1".
std::string option_label(std::string_view code, std::string_view name) {
  std::string label(code);
  label += ' ';
  label += name;
  return trim_ws_copy(label);
}

// The tree in pre-order. The walk keeps its own stack and emits every row at
// most once, so repeated ids and deep or looping parent links cannot run it
// away; rows only reachable through a loop are left out with their subtrees.
std::vector<MapOption> wbs_options(const std::vector<WbsRow>& rows,
                                   const std::unordered_map<std::string, int64_t>& direct) {
  // The set and the child map hold views into the rows' ids, so rows must stay unchanged while
  // they are in use.
  std::unordered_set<std::string_view> ids;
  for (const auto& r : rows) ids.insert(r.ext_id);
  std::unordered_map<std::string_view, std::vector<size_t>> children;
  std::vector<size_t> roots;
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto& parent = rows[i].parent;
    // A parent id that no row has makes the row a root, so a broken link does not hide a subtree.
    // A row naming itself as parent is its own child and is not reached from any root.
    if (parent && ids.count(*parent))
      children[*parent].push_back(i);
    else
      roots.push_back(i);
  }
  struct Frame {
    size_t option;                    // index of the node's option
    const std::vector<size_t>* kids;  // its child list, or nullptr
    size_t next = 0;                  // next child to visit
    int64_t total = 0;                // cents: own activities plus descendants
  };
  std::vector<MapOption> options;
  std::vector<bool> emitted(rows.size(), false);
  std::vector<Frame> stack;
  // Adds the node's option before its children's, which gives the pre-order, and leaves the cost
  // blank until the subtree is done. The push may move the stack's storage, so a reference to a
  // frame taken earlier must not be used after this call.
  const auto enter = [&](size_t row, int32_t depth) {
    emitted[row] = true;
    const WbsRow& r = rows[row];
    options.push_back({r.ext_id, option_label(r.code, r.name), depth, {}});
    auto own = direct.find(r.ext_id);
    auto kids = children.find(r.ext_id);
    stack.push_back({options.size() - 1, kids == children.end() ? nullptr : &kids->second, 0,
                     own == direct.end() ? 0 : own->second});
  };
  for (size_t root : roots) {
    enter(root, 0);
    while (!stack.empty()) {
      Frame& top = stack.back();
      if (top.kids && top.next < top.kids->size()) {
        const size_t child = (*top.kids)[top.next++];
        // The stack size before the push is the child's depth: with just the root on the stack,
        // its child gets depth 1.
        if (!emitted[child]) enter(child, static_cast<int32_t>(stack.size()));
        continue;
      }
      // The children have been popped and added by now, so the total is final. A node with 100
      // cents of its own and children of 250 and 50 shows 400 cents, and passes 400 on to its
      // parent.
      options[top.option].cost = format_cents(top.total);
      // Copied out because the pop destroys the frame that top refers to.
      const int64_t total = top.total;
      stack.pop_back();
      if (!stack.empty()) stack.back().total += total;
    }
  }
  return options;
}

}  // namespace

Result<MappingView> build_mapping_view(Connection& conn, const Session& s, int32_t project_id) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::ScheduleImport, Access::Read, true, project_id));
  CVZ_TRY_ASSIGN(ScheduleMapping mapping, load_schedule_mapping(conn, project_id));
  MappingView view;
  view.map_by = mapping.map_by;
  view.code_type = mapping.code_type;
  view.map = mapping.bills;
  CVZ_TRY_ASSIGN(const std::optional<int32_t> schedule_id, preferred_schedule_id(conn, project_id));
  if (!schedule_id) return view;
  view.schedule_id = schedule_id;

  std::vector<WbsRow> rows;
  {
    CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT ext_id, parent_ext, code, name FROM schedule_wbs WHERE "
                                            "schedule_id = ?1 ORDER BY seq, id",
                                            *schedule_id));
    CVZ_TRY_STATUS(for_each_row(st, [&] { rows.push_back({st.text(0), st.opt_text(1), st.text(2), st.text(3)}); }));
  }
  std::unordered_map<std::string, int64_t> direct;
  {
    // Activities without a WBS id gather under the empty text; a cost whose id matches no WBS row
    // appears in no option.
    CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT COALESCE(wbs_ext, ''), SUM(cost_c) FROM schedule_activities "
                                            "WHERE schedule_id = ?1 GROUP BY COALESCE(wbs_ext, '')",
                                            *schedule_id));
    CVZ_TRY_STATUS(for_each_row(st, [&] { direct[st.text(0)] = st.int64(1); }));
  }
  view.wbs = wbs_options(rows, direct);
  {
    // An activity counts under each value assigned to it, so the costs of different code types
    // overlap and are not meant to be added together. MAX settles on one description where the
    // rows of a value differ.
    CVZ_TRY_ASSIGN(Statement st,
                   conn.query("SELECT c.type_name, c.value, MAX(c.description), SUM(a.cost_c) FROM schedule_codes c "
                              "JOIN schedule_activities a ON a.schedule_id = c.schedule_id AND a.ext_id = "
                              "c.activity_ext WHERE c.schedule_id = ?1 GROUP BY c.type_name, c.value ORDER BY "
                              "c.type_name, c.value",
                              *schedule_id));
    CVZ_TRY_STATUS(for_each_row(st, [&] {
      std::string type = st.text(0);
      // Compares with the last group alone, which works because the query sorts by type name;
      // without that order a type could appear more than once.
      if (view.code_types.empty() || view.code_types.back().name != type) view.code_types.push_back({type, {}});
      std::string value = st.text(1);
      std::string label = option_label(value, st.text_view(2));
      view.code_types.back().values.push_back({std::move(value), std::move(label), 0, format_cents(st.int64(3))});
    }));
  }
  CVZ_TRY_ASSIGN(const ActivityCostMonths costs, load_activity_cost_months(conn, *schedule_id));
  CVZ_TRY_ASSIGN(const BillActivities bills,
                 resolve_bill_activities(conn, *schedule_id, mapping.map_by, mapping.code_type, mapping.bills));
  for (const auto& [bill_id, activities] : bills) {
    // Months are added unrounded and the sum is rounded once, so rounding differences do not pile
    // up.
    Decimal sum;
    for (const auto& [month, amount] : sum_activity_costs_by_month(costs, activities)) sum = sum + amount;
    view.mapped_cost.push_back({bill_id, format_money(sum.round_half_away(2))});
  }
  std::sort(view.mapped_cost.begin(), view.mapped_cost.end(),
            [](const MappedCost& a, const MappedCost& b) { return a.bill_id < b.bill_id; });
  return view;
}

}  // namespace corvane
