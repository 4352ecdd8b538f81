// The QS calendar. "Today" is read once so every flag agrees. The payment
// applications and notices come through their areas' loaders with their own
// access checks: a user who may not read them still gets the calendar,
// without their entries.
#include "repo/tasks/calendar.h"

#include <algorithm>
#include <set>
#include <utility>

#include "domain/tasks/occurrences.h"
#include "repo/registers/reads.h"
#include "repo/valuation/reads.h"
#include "util/clock.h"
#include "util/numbers.h"

namespace corvane {
namespace {

// Builds one month's agenda from three sources: stored tasks expanded into occurrences, payment
// application due dates, and draft notices' time-bars. load_qs_calendar turns the month text into
// a Window and lets the sources append in turn to one entries vector, which is sorted only after
// the last of them. Reminders go to a second vector and are looked for from today onwards, not
// within the window. The task records are moved into the view at the very end, because the
// expansion still reads them.
constexpr const char* kDefaultWorkDays = "1111001";
constexpr Date kLastDate{9999, 12, 31};

// Both ends are inclusive: the window of 2024-02 holds 2024-02-01 and 2024-02-29.
struct Window {
  Date first, last;
  bool holds(const Date& d) const { return first <= d && d <= last; }
};

Result<Window> month_window(const std::string& month) {
  // Adding "-01" leaves the judging of the month to the date parser. The field name is empty
  // because the parser's own error is dropped for the message below.
  auto first = parse_required_date(month + "-01", "");
  // The month after December 9999 is beyond the calendar.
  if (!first.ok() || (first->year == kLastDate.year && first->month == 12)) {
    return CommandError::invalid("The month must be YYYY-MM.");
  }
  // The first of the next month less one day gives the month's length without a table: 2024-02-01
  // goes to 2024-03-01 and back to 2024-02-29.
  return Window{*first, first->add_months(1).add_days(-1)};
}

// The lowest calendar row's weekly mask; any failure falls back to the default.
std::string work_days_of(Connection& conn, int32_t project_id) {
  auto st = conn.query("SELECT working_days FROM calendars WHERE project_id = ?1 ORDER BY id LIMIT 1", project_id);
  if (!st.ok()) return kDefaultWorkDays;
  auto row = st->step();
  if (!row.ok() || !*row) return kDefaultWorkDays;
  return st->text(0);
}

// An unreadable stored date becomes nothing rather than an error, so one bad value costs its own
// entry and not the whole calendar.
std::optional<Date> stored_date(std::string_view text) {
  auto d = parse_required_date(text, "");
  if (!d.ok()) return std::nullopt;
  return *d;
}

// The task holds only the assignee's id, so the joined name travels beside it until the entries
// copy it.
struct ListedTask {
  QsTask task;
  std::optional<std::string> assignee;
};

Result<std::vector<ListedTask>> load_tasks(Connection& conn, int32_t project_id) {
  // The LEFT JOIN keeps tasks that have no assignee or whose user row is gone. The reads below go
  // by position, so the SELECT list and the indexes 0 to 10 must change together.
  CVZ_TRY_ASSIGN(Statement st,
                 conn.query("SELECT t.id, t.title, t.type, t.repeat, t.date, t.until, t.non_working, t.reminder_days, "
                            "t.assignee_id, t.notes, u.name FROM qs_tasks t LEFT JOIN users u ON u.id = t.assignee_id "
                            "WHERE t.project_id = ?1 AND t.deleted_at IS NULL ORDER BY t.date",
                            project_id));
  std::vector<ListedTask> out;
  while (true) {
    CVZ_TRY_ASSIGN(const bool row, st.step());
    if (!row) break;
    ListedTask t;
    // An id that fails its check ends the load, where the reminder days are clamped: a clamped id
    // would name another task.
    CVZ_TRY_ASSIGN(t.task.id, st.checked_opt_int32(0));
    t.task.title = st.text(1);
    t.task.kind = st.text(2);
    t.task.repeat = st.text(3);
    t.task.date = st.text(4);
    t.task.until = st.opt_text(5);
    t.task.non_working = st.boolean(6);
    // Stored values beyond 32 bits (from a project file) read as the nearest bound.
    t.task.reminder_days = static_cast<int32_t>(std::clamp<int64_t>(st.int64(7), INT32_MIN, INT32_MAX));
    CVZ_TRY_ASSIGN(t.task.assignee_id, st.checked_opt_int32(8));
    t.task.notes = st.text(9);
    t.assignee = st.opt_text(10);
    out.push_back(std::move(t));
  }
  return out;
}

using DoneMarks = std::set<std::pair<int64_t, std::string>>;

Result<DoneMarks> load_done_marks(Connection& conn, int32_t project_id) {
  // Marks of deleted tasks are read too; they match nothing, as load_tasks does not list those
  // tasks.
  CVZ_TRY_ASSIGN(Statement st, conn.query("SELECT d.task_id, d.date FROM qs_task_done d JOIN qs_tasks t ON "
                                          "t.id = d.task_id WHERE t.project_id = ?1",
                                          project_id));
  DoneMarks out;
  while (true) {
    CVZ_TRY_ASSIGN(const bool row, st.step());
    if (!row) break;
    // The date stays text and must equal Date::to_string exactly to be found in entry();
    // set_qs_task_done stores it in that form.
    out.emplace(st.int64(0), st.text(1));
  }
  return out;
}

// Holds references only, so today, the mask and the marks must outlive it. The mask is the view's
// own work_days, so the view must stay in place until the last add().
struct TaskEntries {
  const Date& today;
  const std::string& mask;
  const DoneMarks& marks;

  AgendaEntry entry(const ListedTask& t, const Date& d, int64_t reminder_days) const {
    AgendaEntry e{.date = d.to_string(), .title = t.task.title, .kind = "task", .task_id = t.task.id};
    e.assignee = t.assignee;
    e.done = marks.contains({*t.task.id, e.date});
    const int64_t ahead = days_between(today, d);
    // A task due today is 0 days ahead, so it reminds even with a period of 0 and is not yet
    // overdue. With a period of 3 and today 10 May, 13 May reminds, 14 May does not, and 9 May is
    // overdue unless done.
    e.reminder = !e.done && ahead >= 0 && ahead <= reminder_days;
    e.overdue = !e.done && d < today;
    return e;
  }

  void add(const ListedTask& t, const Window& month, std::vector<AgendaEntry>& entries,
           std::vector<AgendaEntry>& reminders) const {
    const auto start = stored_date(t.task.date);
    if (!start) return;
    // An end date that cannot be read counts as no end date.
    const std::optional<Date> until = t.task.until ? stored_date(*t.task.until) : std::nullopt;
    // The earlier of the task's end date and the range's own end; both passes below use it.
    auto capped = [&](const Date& last) { return until && *until < last ? *until : last; };
    const int64_t reminder_days = std::max<int64_t>(t.task.reminder_days, 0);

    for (const Date& d :
         task_occurrences(*start, t.task.repeat, t.task.non_working, mask, month.first, capped(month.last))) {
      entries.push_back(entry(t, d, reminder_days));
    }
    // A reminder period reaching past the end of the calendar stops there.
    const Date horizon = days_between(today, kLastDate) < reminder_days ? kLastDate : today.add_days(reminder_days);
    // This second pass starts from today, so an occurrence may stand in both lists. The flag is
    // tested again because done occurrences must not remind.
    for (const Date& d : task_occurrences(*start, t.task.repeat, t.task.non_working, mask, today, capped(horizon))) {
      AgendaEntry e = entry(t, d, reminder_days);
      if (e.reminder) reminders.push_back(std::move(e));
    }
  }
};

// `day` must be the parsed form of `date`: the text is shown and sorted by, the parsed day decides
// whether the entry is overdue.
AgendaEntry dated_entry(std::string date, std::string title, std::string kind, bool done, const Date& day,
                        const Date& today) {
  AgendaEntry e{.date = std::move(date), .title = std::move(title), .kind = std::move(kind)};
  e.done = done;
  e.overdue = !done && day < today;
  return e;
}

void add_application_entries(Connection& conn, const Session& session, int32_t project_id, const Window& month,
                             const Date& today, std::vector<AgendaEntry>& entries) {
  auto view = load_periods_view(conn, session, project_id);
  // Any failure of the loader, not just refused access, leaves these entries out and lets the
  // calendar load.
  if (!view.ok()) return;
  for (const PeriodSummary& p : view->periods) {
    const std::string no = std::to_string(p.no);
    const std::optional<std::string> ipa_due{p.ipa_due};
    // Each row pairs a deadline with the event that settles it. Only the presence of done_at
    // counts, so a late submission is done and not overdue.
    const struct {
      const char* title_head;
      const char* kind;
      const std::optional<std::string>& due;
      const std::optional<std::string>& done_at;
    } candidates[] = {
        {"IPA ", "ipa", ipa_due, p.submitted_at},
        {"IPC ", "ipc", p.ipc_due, p.certified_at},
        {"Payment of IPC ", "payment", p.pay_due, p.paid_at},
    };
    for (const auto& c : candidates) {
      if (!c.due) continue;
      const auto day = stored_date(*c.due);
      if (!day || !month.holds(*day)) continue;
      // Titles read like "Payment of IPC 7 due".
      entries.push_back(dated_entry(*c.due, c.title_head + no + " due", c.kind, c.done_at.has_value(), *day, today));
    }
  }
}

void add_notice_entries(Connection& conn, const Session& session, int32_t project_id, const Window& month,
                        const Date& today, std::vector<AgendaEntry>& entries) {
  auto notices = load_notices(conn, session, project_id);
  if (!notices.ok()) return;
  for (const Notice& n : *notices) {
    if (!(n.status == "draft") || !n.time_bar) continue;
    const auto day = stored_date(*n.time_bar);
    if (!day || !month.holds(*day)) continue;
    // Done is fixed at false since only drafts get here, so a draft whose time-bar has passed
    // shows as overdue.
    entries.push_back(dated_entry(day->to_string(), "Time-bar: notice " + n.no, "notice", false, *day, today));
  }
}

}  // namespace

Result<CalendarView> load_qs_calendar(Connection& conn, const Session& session, int32_t project_id,
                                      const std::string& month) {
  CVZ_TRY_STATUS(require_module_access(conn, session, WindowKey::QsCalendar, Access::Read, true, project_id));
  CVZ_TRY_ASSIGN(const Window window, month_window(month));
  CalendarView view{.month = month, .work_days = work_days_of(conn, project_id)};
  const Date today = local_today();
  CVZ_TRY_ASSIGN(std::vector<ListedTask> tasks, load_tasks(conn, project_id));
  CVZ_TRY_ASSIGN(const DoneMarks marks, load_done_marks(conn, project_id));

  const TaskEntries task_entries{today, view.work_days, marks};
  for (const ListedTask& t : tasks) task_entries.add(t, window, view.entries, view.reminders);
  add_application_entries(conn, session, project_id, window, today, view.entries);
  add_notice_entries(conn, session, project_id, window, today, view.entries);

  // Dates compare as text, which gives calendar order only while they are written year first and
  // zero-padded. Entries equal in date and title keep the order of the calls above.
  std::stable_sort(view.entries.begin(), view.entries.end(), [](const AgendaEntry& a, const AgendaEntry& b) {
    return std::tie(a.date, a.title) < std::tie(b.date, b.title);
  });
  // Reminders of the same day keep the order of load_tasks, by the tasks' own start dates.
  std::stable_sort(view.reminders.begin(), view.reminders.end(),
                   [](const AgendaEntry& a, const AgendaEntry& b) { return a.date < b.date; });
  view.tasks.reserve(tasks.size());
  // Empties the list's tasks, so nothing may read them after this loop.
  for (ListedTask& t : tasks) view.tasks.push_back(std::move(t.task));
  return view;
}

}  // namespace corvane
