/*
 * Keeps one row per project in schedule_mapping, whose map column holds a JSON object from bill id
 * to an array of keys. Loading hands that text to parse_schedule_map, which gives back the bills
 * sorted by id. Saving does its checks and builds the JSON text before the project write begins,
 * so a refused save leaves the old row as it was. The write then replaces the whole map and adds
 * its audit event.
 */
#include "repo/schedule/mapping.h"

#include <algorithm>
#include <limits>
#include <map>

#include "app/module_keys.h"
#include "repo/project_write.h"
#include "util/json_text.h"
#include "util/stored_enum.h"

namespace corvane {
namespace {

// A sign and ASCII digits only, within 32 bits.
std::optional<int32_t> parse_bill_id(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size()) return std::nullopt;
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    v = v * 10 + (text[i] - '0');
    // Checked after each digit, so v stays far below the 64-bit limit however long the text is.
    // The one extra value, 2147483648, must pass here for "-2147483648" to parse; without the
    // minus the range check below refuses it.
    if (v > int64_t{std::numeric_limits<int32_t>::max()} + 1) return std::nullopt;
  }
  if (negative) v = -v;
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(v);
}

}  // namespace

std::vector<BillMap> parse_schedule_map(std::string_view text) {
  JsonIn map = parse_json(text, false);
  if (!map.is_object()) return {};
  std::vector<BillMap> bills;
  for (const auto& [name, keys] : map.items()) {
    // A value of the wrong type discards the whole map, while a name that is no bill id drops just
    // its own entry.
    if (!keys.is_array()) return {};
    BillMap bill;
    for (const auto& key : keys) {
      if (!key.is_string()) return {};
      bill.keys.push_back(key.get<std::string>());
    }
    auto id = parse_bill_id(name);
    if (!id) continue;
    bill.bill_id = *id;
    bills.push_back(std::move(bill));
  }
  // Names such as "7" and "07" both parse to 7 and stay two entries; the stable sort keeps them in
  // the order the object lists them.
  std::stable_sort(bills.begin(), bills.end(),
                   [](const BillMap& a, const BillMap& b) { return a.bill_id < b.bill_id; });
  return bills;
}

Result<ScheduleMapping> load_schedule_mapping(Connection& conn, int32_t project_id) {
  CVZ_TRY_ASSIGN(Statement st,
                 conn.query("SELECT map_by, code_type, map FROM schedule_mapping WHERE project_id = ?1", project_id));
  CVZ_TRY_ASSIGN(const bool row, st.step());
  ScheduleMapping m;
  if (!row) return m;
  CVZ_TRY_ASSIGN(m.map_by, checked_enum<MapBy>(st, 0));
  m.code_type = st.text(1);
  m.bills = parse_schedule_map(st.text_view(2));
  return m;
}

Status upsert_schedule_mapping(Connection& conn, const Session& s, int32_t project_id, int32_t version,
                               std::string_view map_by, std::string_view code_type, const std::vector<BillMap>& bills) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::ScheduleImport, Access::Write, true, project_id));
  if (!enum_from_text<MapBy>(map_by)) return CommandError::invalid("Map by WBS or by activity code.");
  nlohmann::json map = nlohmann::json::object();
  for (const auto& bill : bills) {
    // A bill without keys is not stored, and since the whole map is replaced, this is how a bill's
    // earlier keys are removed.
    if (bill.keys.empty()) continue;
    // A bill of another project would carry that project's cost into this
    // schedule, and an id no bill has would be dropped while the save reports
    // success; a bill of the project deleted since keeps its keys.
    CVZ_TRY_ASSIGN(Statement owner, conn.query("SELECT project_id FROM bills WHERE id = ?1", bill.bill_id));
    CVZ_TRY_ASSIGN(const bool found, owner.step());
    if (!found || owner.int64(0) != project_id) return CommandError::not_found("Bill not found.");
    // If a bill id comes twice with keys, the later list replaces the earlier one.
    map[std::to_string(bill.bill_id)] = bill.keys;
  }
  // A map that cannot be written fails the save: storing an empty map instead
  // would drop every bill's keys while reporting success.
  std::string text;
  try {
    text = dump_json(map);
  } catch (const nlohmann::json::exception&) {
    return CommandError::invalid("The mapping's keys are not valid text.");
  }
  // Counts the bills stored, so bills without keys and repeated ids do not inflate the audit
  // event.
  const size_t written = map.size();
  auto saved = with_project_write(conn, project_id, version, [&](ProjectWrite& w) -> Status {
    CVZ_TRY_STATUS(conn.execute(
        "INSERT INTO schedule_mapping (project_id, map_by, code_type, map) VALUES (?1, ?2, ?3, ?4) ON CONFLICT "
        "(project_id) DO UPDATE SET map_by = excluded.map_by, code_type = excluded.code_type, map = excluded.map",
        project_id, map_by, code_type, text));
    return w.audit(s, "schedule_mapping", project_id, "save", std::nullopt,
                   nlohmann::json{{"bills", written}, {"by", std::string(map_by)}});
  });
  CVZ_TRY_STATUS(saved);
  return {};
}

}  // namespace corvane
