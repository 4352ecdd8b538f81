// The import keeps a file's rows as the file has them: ids stay texts, links
// to unknown ids are stored as they are, and malformed values take defaults.
// Only the cost loading is worked out here, month by month.
#include "repo/schedule/store.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <system_error>
#include <unordered_map>

#include "app/module_keys.h"
#include "auth/audit.h"
#include "domain/schedule/xer_rules.h"
#include "import/xer_tables.h"
#include "repo/project_write.h"
#include "util/clock.h"
#include "util/numbers.h"
#include "util/text.h"
#include "util/ulid.h"
#include "util/user_file.h"

namespace corvane {
namespace {

using Row = std::vector<std::string>;

// Storing reports progress between these two values: the activities move it from 70 to just under
// 90, and 99 follows the commit.
constexpr int kStoreStart = 70;
constexpr int kStoreEnd = 99;
constexpr size_t kProgressActivities = 5'000;
// Used when an activity's calendar is not in the file or its hours are missing, unreadable or
// zero. It is already scaled, since it goes into the same column as the results of
// scale_quantity_or_error.
constexpr int64_t kDefaultDayHoursS = 80'000;

// A missing or unreadable number counts as zero; an error arises only from a value that cannot be
// scaled.
Result<int64_t> scaled_hours(const std::optional<Decimal>& d) {
  return scale_quantity_or_error(d.value_or(Decimal()), "Hours");
}

// What the preparation works out before anything is written.
struct Prepared {
  std::string name;
  std::optional<std::string> data_date;
  std::optional<std::string> start;
  std::optional<std::string> finish;
  // Calendar id to hours per day. Zero stands for hours that could not be read, and
  // insert_activities then takes the default.
  std::unordered_map<std::string, Decimal> day_hours;
  // Task id to the sum of its assignments' costs, including those without a usable date, so it can
  // exceed the task's sum in month_cost.
  std::unordered_map<std::string, Decimal> activity_cost;
  // task id -> month -> summed share
  std::unordered_map<std::string, std::map<std::string, Decimal>> month_cost;
  // Adds up activity_cost rather than month_cost, so undated costs are part of it.
  Decimal total;
};

// A month as a number, for counting spans without month keys.
int64_t month_index(const Date& d) { return int64_t{d.year} * 12 + d.month - 1; }

// The number of distinct (task, month) pairs the spreads will fill: each
// task's month spans merged.
template <class Assignments>
size_t cost_month_rows(const Assignments& dated) {
  // The keys are views of the task ids in dated, which must outlive this map.
  std::unordered_map<std::string_view, std::vector<std::pair<int64_t, int64_t>>> spans;
  for (const auto& a : dated) {
    // A finish before the start counts as the start's month alone.
    const Date end = std::max(a.start, a.finish);
    spans[a.task_id].emplace_back(month_index(a.start), month_index(end));
  }
  size_t rows = 0;
  for (auto& [task, list] : spans) {
    // The single pass below relies on spans sorted by their first month.
    std::sort(list.begin(), list.end());
    // Starts at the lowest value so that the first span counts in full; adding 1 to it cannot
    // overflow.
    int64_t covered_to = std::numeric_limits<int64_t>::min();
    for (const auto& [from, to] : list) {
      const int64_t begin = std::max(from, covered_to + 1);
      // Counts just the months past those already covered. With January to March 2024 (24288 to
      // 24290) and March to May (24290 to 24292), the first span adds 3 and the second begins at
      // 24291 and adds 2, so 5 rows. A span inside an earlier one adds none.
      if (to >= begin) rows += static_cast<size_t>(to - begin + 1);
      covered_to = std::max(covered_to, to);
    }
  }
  return rows;
}

// Works from the file alone, without the database, so a file refused here has not opened a
// transaction. Costs are first summed per task and collected with their dates, then counted in
// months, and only then spread.
Result<Prepared> prepare(const XerFile& file) {
  Prepared p;
  // The name and data date come from the first PROJECT row; further rows are not read.
  if (const XerTable* project = xer_table(file, "PROJECT"); project && !project->rows.empty()) {
    p.name = std::string(xer_field(project, project->rows.front(), "proj_short_name"));
    p.data_date = xer_date_text(project, project->rows.front(), "last_recalc_date");
  }
  if (const XerTable* calendars = xer_table(file, "CALENDAR")) {
    const XerColumns cols(calendars);
    const auto id = cols.position("clndr_id");
    const auto hours = cols.position("day_hr_cnt");
    for (const auto& row : calendars->rows) {
      // When a calendar id is repeated, the later row wins.
      p.day_hours[std::string(XerColumns::value(row, id))] =
          xer_decimal(XerColumns::value(row, hours)).value_or(Decimal());
    }
  }
  const XerTable* tasks = xer_table(file, "TASK");
  // Each task's planned start and finish, which stand in for dates an assignment lacks. The keys
  // are views into the file's text, so file must stay alive and unchanged during the preparation.
  std::unordered_map<std::string_view, std::pair<std::optional<Date>, std::optional<Date>>> targets;
  if (tasks) {
    const XerColumns cols(tasks);
    const auto id = cols.position("task_id");
    const auto start = cols.position("target_start_date");
    const auto end = cols.position("target_end_date");
    for (const auto& row : tasks->rows) {
      targets[XerColumns::value(row, id)] = {parse_xer_date(XerColumns::value(row, start)),
                                             parse_xer_date(XerColumns::value(row, end))};
    }
  }
  // The dated assignments, spread only once their months are known to be few
  // enough to store: the count needs no arithmetic and no month map.
  struct Dated {
    std::string task_id;
    Decimal cost;
    Date start;
    Date finish;
  };
  std::vector<Dated> dated;
  if (const XerTable* assignments = xer_table(file, "TASKRSRC")) {
    const XerColumns cols(assignments);
    const auto task = cols.position("task_id");
    const auto cost_pos = cols.position("target_cost");
    const auto start_pos = cols.position("target_start_date");
    const auto end_pos = cols.position("target_end_date");
    for (const auto& row : assignments->rows) {
      const auto cost = xer_decimal(XerColumns::value(row, cost_pos));
      // Zero and unreadable costs add nothing and would only create empty months; negative costs
      // are kept and lower the sums.
      if (!cost || cost->is_zero()) continue;
      std::string task_id(XerColumns::value(row, task));
      auto& activity = p.activity_cost[task_id];
      // Added before the dates are looked at, so an assignment without a start still counts in the
      // activity's cost and in the total.
      activity = activity + *cost;
      auto target = targets.find(task_id);
      std::optional<Date> start = parse_xer_date(XerColumns::value(row, start_pos));
      // The start and finish fall back separately: an assignment with its own start but no finish
      // keeps that start and takes the task's finish.
      if (!start && target != targets.end()) start = target->second.first;
      std::optional<Date> finish = parse_xer_date(XerColumns::value(row, end_pos));
      if (!finish && target != targets.end()) finish = target->second.second;
      // With no start on the assignment or the task there is no month to put the cost in.
      if (!start) continue;
      // Without a finish the start is used for both ends, which puts the whole cost in one month.
      dated.push_back({std::move(task_id), *cost, *start, finish ? *finish : *start});
    }
  }
  if (cost_month_rows(dated) > kMaxCostMonthRows) {
    return CommandError::invalid("The schedule's cost loading spans too many months.");
  }
  for (const auto& a : dated) {
    // Assignments of one task that share a month add up in one entry, which later becomes one row.
    auto& months = p.month_cost[a.task_id];
    for (auto& [month, share] : spread_cost_by_month(a.cost, a.start, a.finish)) {
      auto& sum = months[month];
      sum = sum + share;
    }
  }
  for (const auto& [id, cost] : p.activity_cost) p.total = p.total + cost;
  // Rounded once, after the sum: two activities of 10.004 give 20.008 and so 20.01, not 20.00.
  p.total = p.total.round_half_away(2);
  std::optional<Date> first;
  std::optional<Date> last;
  // The schedule starts at the earliest planned or actual start and ends at the latest early or
  // planned finish over the tasks. With planned starts of 5 and 9 March and an actual start of 2
  // March, it starts on 2 March. If no such date is found, the field stays empty.
  for (const char* field : {"target_start_date", "act_start_date"}) {
    for (const Date& d : xer_field_dates(tasks, field)) first = first ? std::min(*first, d) : d;
  }
  for (const char* field : {"early_end_date", "target_end_date"}) {
    for (const Date& d : xer_field_dates(tasks, field)) last = last ? std::max(*last, d) : d;
  }
  if (first) p.start = first->to_string();
  if (last) p.finish = last->to_string();
  return p;
}

// One prepared statement serves all rows, as in the other insert functions. A file without the
// table is accepted and stores no WBS rows.
Status insert_wbs(Connection& conn, int32_t schedule_id, const XerTable* wbs) {
  if (!wbs) return {};
  CVZ_TRY_ASSIGN(Statement st, conn.prepare("INSERT INTO schedule_wbs (schedule_id, ext_id, parent_ext, code, name, "
                                            "seq) VALUES (?1, ?2, ?3, ?4, ?5, ?6)"));
  const XerColumns cols(wbs);
  const auto id = cols.position("wbs_id");
  const auto parent = cols.position("parent_wbs_id");
  const auto code = cols.position("wbs_short_name");
  const auto name = cols.position("wbs_name");
  const auto seq = cols.position("seq_num");
  for (const auto& row : wbs->rows) {
    const std::string_view parent_text = XerColumns::value(row, parent);
    st.bind(1, schedule_id).bind(2, XerColumns::value(row, id));
    // An empty parent is stored as NULL, which the mapping view reads back as no parent.
    if (parent_text.empty())
      st.bind(3, nullptr);
    else
      st.bind(3, parent_text);
    st.bind(4, XerColumns::value(row, code))
        .bind(5, XerColumns::value(row, name))
        .bind(6, xer_whole_number(XerColumns::value(row, seq)));
    CVZ_TRY_STATUS(st.run());
    // SQLite takes new values only for a statement that has been reset since its last step.
    st.reset();
  }
  return {};
}

// The tasks table must not be null; write_schedule skips the call when the file has none.
Status insert_activities(Connection& conn, int32_t schedule_id, const XerTable* tasks, const Prepared& p,
                         const StoreProgress& progress) {
  CVZ_TRY_ASSIGN(Statement st,
                 conn.prepare("INSERT INTO schedule_activities (schedule_id, ext_id, wbs_ext, code, name, kind, "
                              "status, planned_start, planned_finish, early_start, early_finish, actual_start, "
                              "actual_finish, planned_h_s, remaining_h_s, float_h_s, pct_complete_s, cost_c, "
                              "constraint_type, day_hours_s) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, "
                              "?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20)"));
  const XerColumns cols(tasks);
  const auto pos = [&](std::string_view n) { return cols.position(n); };
  const auto id = pos("task_id"), wbs = pos("wbs_id"), calendar = pos("clndr_id"), code = pos("task_code"),
             name = pos("task_name"), kind = pos("task_type"), status = pos("status_code"),
             planned_start = pos("target_start_date"), planned_finish = pos("target_end_date"),
             early_start = pos("early_start_date"), early_finish = pos("early_end_date"),
             actual_start = pos("act_start_date"), actual_finish = pos("act_end_date"),
             planned = pos("target_drtn_hr_cnt"), remaining = pos("remain_drtn_hr_cnt"),
             total_float = pos("total_float_hr_cnt"), pct = pos("phys_complete_pct"), constraint = pos("cstr_type");
  // A date that cannot be parsed is stored as NULL, so one bad date does not fail the import.
  const auto date_text = [](std::string_view text) -> std::optional<std::string> {
    auto d = parse_xer_date(text);
    if (!d) return std::nullopt;
    return d->to_string();
  };
  const size_t n = tasks->rows.size();
  for (size_t i = 0; i < n; ++i) {
    if (i % kProgressActivities == 0 && progress) {
      // With 12,000 activities the reports come at rows 0, 5,000 and 10,000: 20 * 5000 / 12000 is
      // 8 and 20 * 10000 / 12000 is 16, which gives 70, 78 and 86.
      const size_t step = 20 * i / std::max<size_t>(n, 1);
      progress(std::min<int>(kStoreStart + static_cast<int>(step), kStoreEnd));
    }
    const Row& row = tasks->rows[i];
    const auto v = [&](std::optional<size_t> at) { return XerColumns::value(row, at); };
    CVZ_TRY_ASSIGN(const int64_t planned_s, scaled_hours(xer_decimal(v(planned))));
    CVZ_TRY_ASSIGN(const int64_t remaining_s, scaled_hours(xer_decimal(v(remaining))));
    CVZ_TRY_ASSIGN(const int64_t pct_s, scaled_hours(xer_decimal(v(pct))));
    std::optional<int64_t> float_s;
    // A blank float is stored as NULL to keep it apart from a float of zero. Text that is present
    // but unreadable becomes 0, like the other hours.
    if (!trim_ws(v(total_float)).empty()) {
      CVZ_TRY_ASSIGN(const int64_t f, scaled_hours(xer_decimal(v(total_float))));
      float_s = f;
    }
    const std::string task_id(v(id));
    auto cost = p.activity_cost.find(task_id);
    // A task without costed assignments is stored with a cost of zero.
    CVZ_TRY_ASSIGN(const int64_t cost_c,
                   scale_money_or_error(cost == p.activity_cost.end() ? Decimal() : cost->second, "Cost"));
    int64_t day_hours_s = kDefaultDayHoursS;
    if (auto cal = p.day_hours.find(std::string(v(calendar))); cal != p.day_hours.end() && !cal->second.is_zero()) {
      CVZ_TRY_ASSIGN(day_hours_s, scale_quantity_or_error(cal->second, "Hours per day"));
    }
    // The numbers follow the column list of the INSERT above, so a new column needs its place in
    // the list, its parameter and its bind here.
    st.bind(1, schedule_id)
        .bind(2, task_id)
        .bind(3, v(wbs))
        .bind(4, v(code))
        .bind(5, v(name))
        .bind(6, v(kind))
        .bind(7, v(status))
        .bind(8, date_text(v(planned_start)))
        .bind(9, date_text(v(planned_finish)))
        .bind(10, date_text(v(early_start)))
        .bind(11, date_text(v(early_finish)))
        .bind(12, date_text(v(actual_start)))
        .bind(13, date_text(v(actual_finish)))
        .bind(14, planned_s)
        .bind(15, remaining_s)
        .bind(16, float_s)
        .bind(17, pct_s)
        .bind(18, cost_c)
        .bind(19, v(constraint))
        .bind(20, day_hours_s);
    CVZ_TRY_STATUS(st.run());
    st.reset();
  }
  return {};
}

// A TASKPRED row belongs to the successor: task_id is the later activity and pred_task_id the one
// before it. Neither id is looked up among the tasks, and an unreadable lag is stored as zero.
Status insert_relationships(Connection& conn, int32_t schedule_id, const XerTable* links) {
  if (!links) return {};
  CVZ_TRY_ASSIGN(Statement st, conn.prepare("INSERT INTO schedule_relationships (schedule_id, pred_ext, succ_ext, "
                                            "kind, lag_h_s) VALUES (?1, ?2, ?3, ?4, ?5)"));
  const XerColumns cols(links);
  const auto succ = cols.position("task_id");
  const auto pred = cols.position("pred_task_id");
  const auto kind = cols.position("pred_type");
  const auto lag = cols.position("lag_hr_cnt");
  for (const auto& row : links->rows) {
    CVZ_TRY_ASSIGN(const int64_t lag_s, scaled_hours(xer_decimal(XerColumns::value(row, lag))));
    st.bind(1, schedule_id)
        .bind(2, XerColumns::value(row, pred))
        .bind(3, XerColumns::value(row, succ))
        .bind(4, XerColumns::value(row, kind))
        .bind(5, lag_s);
    CVZ_TRY_STATUS(st.run());
    st.reset();
  }
  return {};
}

Status insert_codes(Connection& conn, int32_t schedule_id, const XerFile& file) {
  const XerTable* assigned = xer_table(file, "TASKACTV");
  if (!assigned) return {};
  // The file refers to types and values by id; these maps turn the ids into the texts that are
  // stored, and by which the mapping view groups its options.
  const auto types = code_type_names(xer_table(file, "ACTVTYPE"));
  const auto values = code_values(xer_table(file, "ACTVCODE"));
  CVZ_TRY_ASSIGN(Statement st, conn.prepare("INSERT INTO schedule_codes (schedule_id, activity_ext, type_name, value, "
                                            "description) VALUES (?1, ?2, ?3, ?4, ?5)"));
  const XerColumns cols(assigned);
  const auto task = cols.position("task_id");
  const auto type = cols.position("actv_code_type_id");
  const auto code = cols.position("actv_code_id");
  for (const auto& row : assigned->rows) {
    auto t = types.find(std::string(XerColumns::value(row, type)));
    auto c = values.find(std::string(XerColumns::value(row, code)));
    // Without its type or its value the row would have no text to store, so it is skipped, unlike
    // a relationship with an unknown id.
    if (t == types.end() || c == values.end()) continue;
    st.bind(1, schedule_id)
        .bind(2, XerColumns::value(row, task))
        .bind(3, t->second)
        .bind(4, c->second.first)
        .bind(5, c->second.second);
    CVZ_TRY_STATUS(st.run());
    st.reset();
  }
  return {};
}

// The nested maps hold each task and month once, so each pair gives one row, within the limit
// prepare has checked. Each monthly sum is scaled by itself, and one that does not fit ends the
// import with an error.
Status insert_cost_months(Connection& conn, int32_t schedule_id, const Prepared& p) {
  CVZ_TRY_ASSIGN(Statement st, conn.prepare("INSERT INTO schedule_cost_months (schedule_id, activity_ext, month, "
                                            "cost_c) VALUES (?1, ?2, ?3, ?4)"));
  for (const auto& [task, months] : p.month_cost) {
    for (const auto& [month, cost] : months) {
      CVZ_TRY_ASSIGN(const int64_t cost_c, scale_money_or_error(cost, "Cost"));
      st.bind(1, schedule_id).bind(2, task).bind(3, month).bind(4, cost_c);
      CVZ_TRY_STATUS(st.run());
      st.reset();
    }
  }
  return {};
}

Result<int32_t> write_schedule(Connection& conn, const Session& s, int32_t project_id, std::string_view source,
                               const XerFile& file, const Prepared& p, const StoreProgress& progress) {
  // An immediate transaction takes SQLite's write lock at the start, so no other connection can
  // change the version number or the baseline between the reads below and the insert. All rows,
  // the project's version and the audit event are committed together; an error on the way returns
  // before the commit.
  CVZ_TRY_ASSIGN(Transaction tx, Transaction::immediate(conn));
  // A missing or deleted project stops the import before any row is written.
  CVZ_TRY_STATUS(read_project_version(conn, project_id));
  bool baseline = true;
  {
    CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT COUNT(*), COALESCE(MAX(is_baseline), 0) FROM schedules WHERE "
                                            "project_id = ?1 AND deleted_at IS NULL",
                                            project_id));
    CVZ_TRY_STATUS(st.expect_row());
    // The new version takes the baseline mark when the project has no live version or none of them
    // carries it. An import beside a marked version leaves that mark where it is.
    baseline = st.int64(0) == 0 || st.int64(1) == 0;
  }
  int32_t version = 1;
  {
    // This query does not filter on deleted_at, so a row marked as deleted still holds its number
    // and the new version goes above it. A project without rows starts at 1.
    CVZ_TRY_ASSIGN(Statement st,
                   conn.query("SELECT COALESCE(MAX(version), 0) + 1 FROM schedules WHERE project_id = ?1", project_id));
    CVZ_TRY_STATUS(st.expect_row());
    CVZ_TRY_ASSIGN(version, st.checked_int32(0));
  }
  const XerTable* tasks = xer_table(file, "TASK");
  const size_t activities = tasks ? tasks->rows.size() : 0;
  CVZ_TRY_ASSIGN(const int64_t cost_c, scale_money_or_error(p.total, "Total cost"));
  const std::string now = now_timestamp();
  CVZ_TRY_STATUS(conn.execute(
      "INSERT INTO schedules (uuid, project_id, source_file, name, data_date, start, finish, version, is_baseline, "
      "activities, cost_c, imported_at, imported_by) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)",
      new_ulid(), project_id, source, p.name, p.data_date, p.start, p.finish, version, baseline,
      static_cast<int64_t>(activities), cost_c, now, s.user_id));
  // Must be read right after the insert into schedules: the inserts that follow change the
  // connection's last row id, and all of them need this one.
  const auto schedule_id = static_cast<int32_t>(conn.last_insert_rowid());
  CVZ_TRY_STATUS(insert_wbs(conn, schedule_id, xer_table(file, "PROJWBS")));
  if (tasks) CVZ_TRY_STATUS(insert_activities(conn, schedule_id, tasks, p, progress));
  CVZ_TRY_STATUS(insert_relationships(conn, schedule_id, xer_table(file, "TASKPRED")));
  CVZ_TRY_STATUS(insert_codes(conn, schedule_id, file));
  CVZ_TRY_STATUS(insert_cost_months(conn, schedule_id, p));
  // The import takes no expected version from its caller; it raises the project's version itself,
  // with the same timestamp as imported_at.
  CVZ_TRY_STATUS(raise_project_version(conn, project_id, now));
  nlohmann::json after = {{"activities", activities}, {"cost", p.total.to_string()}, {"file", std::string(source)}};
  CVZ_TRY_STATUS(audit_event(conn, s.user_id, project_id, "schedule", schedule_id, "import", std::nullopt, after));
  CVZ_TRY_STATUS(tx.commit());
  // Reported after the commit, so 99 means that the schedule is stored.
  if (progress) progress(kStoreEnd);
  return schedule_id;
}

// A file opened for reading, closed with the source.
class FileSource : public ByteSource {
 public:
  // Takes ownership of f, which must not be null because the destructor closes it without a check.
  // Copying is deleted since two copies would close the same stream twice.
  explicit FileSource(std::FILE* f) : f_(f) {}
  ~FileSource() override { std::fclose(f_); }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  bool read(char* buf, size_t n, size_t& got, std::string& error) override {
    got = std::fread(buf, 1, n, f_);
    // No bytes and no error is the end of the file, which returns true with got at 0. If an error
    // comes after some bytes, those are handed over first, and a later call that gets nothing
    // reports it.
    if (got == 0 && std::ferror(f_)) {
      error = std::generic_category().message(errno);
      return false;
    }
    return true;
  }

 private:
  std::FILE* f_;
};

}  // namespace

Result<int32_t> store_xer_schedule(Connection& conn, const Session& s, int32_t project_id, std::string_view source,
                                   const XerFile& file, const StoreProgress& progress) {
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::ScheduleImport, Access::Write, true, project_id));
  // Covers the preparation and the writing, since both work with decimals. An exception out of
  // write_schedule leaves before its commit.
  try {
    CVZ_TRY_ASSIGN(Prepared p, prepare(file));
    if (progress) progress(kStoreStart);
    return write_schedule(conn, s, project_id, source, file, p, progress);
  } catch (const DecimalError& e) {
    // Costs far beyond what the columns hold.
    return CommandError::invalid(e.message());
  }
}

// Keeps only the last part of the path, so the folders are not stored with the schedule. A path
// ending in a separator has no file name and gives an empty text. The repair makes the name valid
// UTF-8 for the database and the audit JSON.
std::string xer_source_name(const std::filesystem::path& path) {
  const std::filesystem::path name = path.filename();
  if (name.empty()) return {};
  return repair_utf8(name.string());
}

Result<XerFile> read_xer_path(const std::filesystem::path& path, const XerProgress& progress) {
  std::string error;
  std::FILE* f = open_user_stream(path, error);
  if (!f) return CommandError::invalid("Cannot open the file: " + error);
  std::error_code ec;
  uint64_t size = std::filesystem::file_size(path, ec);
  // The size is passed on as at least 1, and a file whose size cannot be found is still read.
  if (ec || size == 0) size = 1;
  // From here the source owns the stream and closes it, also when reading fails.
  return read_xer(std::make_unique<FileSource>(f), size, progress);
}

Result<int32_t> import_xer_file(Connection& conn, const Session& s, int32_t project_id,
                                const std::filesystem::path& path, JobContext& ctx) {
  // store_xer_schedule checks the same access again, but checking here refuses the user before the
  // file is opened.
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::ScheduleImport, Access::Write, true, project_id));
  // Fits both phases into the calling job's range: 0 gives 50, the start of storing at 70 gives
  // 73, and 99 gives 83. Reading and storing share this function, so the two use one scale.
  const auto report = [&ctx](int p) {
    report_job_progress(ctx, 50 + std::min(p / 3, 49), "Importing the schedule (XER file)");
  };
  const XerProgress reading = [&report](uint8_t p) {
    report(p);
    return false;  // this road never stops
  };
  CVZ_TRY_ASSIGN(XerFile file, read_xer_path(path, reading));
  return store_xer_schedule(conn, s, project_id, xer_source_name(path), file, report);
}

Result<JobEnd> run_xer_import(JobContext& ctx, Connection* db, const Session& s, int32_t project_id,
                              const std::filesystem::path& path) {
  if (!db) return CommandError::database("No connection for the job.");
  CVZ_TRY_STATUS(require_module_access(*db, s, WindowKey::ScheduleImport, Access::Write, true, project_id));
  bool cancelled = false;
  // Returning true asks the reader to stop. The flag is not cleared again, so once a cancel is
  // seen each later call repeats the request.
  const XerProgress reading = [&](uint8_t p) {
    if (report_job_progress(ctx, p, "Reading the schedule (XER file)")) cancelled = true;
    return cancelled;
  };
  CVZ_TRY_ASSIGN(XerFile file, read_xer_path(path, reading));
  // Once read, the file is stored in full: a cancel is only noted.
  const StoreProgress saving = [&](int p) {
    if (report_job_progress(ctx, p, "Saving activities, relationships and cost loading")) cancelled = true;
  };
  CVZ_TRY_STATUS(store_xer_schedule(*db, s, project_id, xer_source_name(path), file, saving));
  // A cancel that came while saving leaves the schedule stored; the job still
  // ends as cancelled.
  return ctx.cancel_requested() ? JobEnd::Stopped : JobEnd::Completed;
}

}  // namespace corvane
