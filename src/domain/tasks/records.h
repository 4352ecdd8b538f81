// The records of the QS calendar, the comparison of two applications and the
// BoQ consolidated across projects, as the front end sees them. Every key is
// written, an absent optional as null.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/record.h"

namespace corvane {

// A task as the window sends it and the calendar lists it. Its kind travels
// under "type"; it may also come as an array of the ten values in order.
#define QS_TASK_FIELDS(F)                              \
  F(std::optional<int32_t>, id, "id")                  \
  F(std::string, title, "title", Name)                 \
  F(std::string, kind, "type", Id)                     \
  F(std::string, repeat, "repeat", Id)                 \
  F(std::string, date, "date", Date)                   \
  F(std::optional<std::string>, until, "until", Date)  \
  F(bool, non_working, "nonWorking")                   \
  F(int32_t, reminder_days, "reminderDays")            \
  F(std::optional<int32_t>, assignee_id, "assigneeId") \
  F(std::string, notes, "notes", Note)
inline const char* qs_task_doc(std::string_view key) {
  if (key == "type") return "task | meeting | submission | payment | other";
  if (key == "repeat") return "none | weekly | monthly | quarterly";
  if (key == "until") return "The last day on which an occurrence may be scheduled.";
  if (key == "nonWorking")
    return "True: an occurrence on a day off stays there; false: it moves to the working day before.";
  return nullptr;
}
CVZ_RECORD_ARRAY_DOC(QsTask, QS_TASK_FIELDS, qs_task_doc)

// One dated line of the calendar.
#define AGENDA_ENTRY_FIELDS(F)                 \
  F(std::string, date, "date")                 \
  F(std::string, title, "title")               \
  F(std::string, kind, "kind")                 \
  F(std::optional<int32_t>, task_id, "taskId") \
  F(bool, done, "done")                        \
  F(bool, reminder, "reminder")                \
  F(bool, overdue, "overdue")                  \
  F(std::optional<std::string>, assignee, "assignee")
inline const char* agenda_entry_doc(std::string_view key) {
  if (key == "kind") return "task | ipa | ipc | payment | notice";
  return nullptr;
}
CVZ_RECORD_DOC(AgendaEntry, AGENDA_ENTRY_FIELDS, agenda_entry_doc)

#define CALENDAR_VIEW_FIELDS(F)                       \
  F(std::string, month, "month")                      \
  F(std::vector<AgendaEntry>, entries, "entries")     \
  F(std::vector<QsTask>, tasks, "tasks")              \
  F(std::vector<AgendaEntry>, reminders, "reminders") \
  F(std::string, work_days, "workDays")
inline const char* calendar_view_doc(std::string_view key) {
  if (key == "reminders") return "Reminders due now (next days), across the project.";
  if (key == "workDays") return "Monday first: 1 for a working day, 0 for a day off.";
  return nullptr;
}
CVZ_RECORD_DOC(CalendarView, CALENDAR_VIEW_FIELDS, calendar_view_doc)

// One item whose figures differ between the two applications.
#define FORENSIC_ROW_FIELDS(F)               \
  F(int32_t, item_id, "itemId")              \
  F(std::string, reference, "ref")           \
  F(std::string, description, "description") \
  F(std::string, qty_a, "qtyA")              \
  F(std::string, qty_b, "qtyB")              \
  F(std::string, qty_change, "qtyChange")    \
  F(std::string, rate_a, "rateA")            \
  F(std::string, rate_b, "rateB")            \
  F(std::string, value_a, "valueA")          \
  F(std::string, value_b, "valueB")          \
  F(std::string, value_change, "valueChange")
CVZ_RECORD(ForensicRow, FORENSIC_ROW_FIELDS)

#define FORENSIC_VIEW_FIELDS(F)             \
  F(std::string, label_a, "labelA")         \
  F(std::string, label_b, "labelB")         \
  F(std::vector<ForensicRow>, rows, "rows") \
  F(std::string, total_a, "totalA")         \
  F(std::string, total_b, "totalB")         \
  F(std::string, total_change, "totalChange")
CVZ_RECORD(ForensicView, FORENSIC_VIEW_FIELDS)

// A bill of one project, or the total of one currency.
#define CONSOLIDATED_ROW_FIELDS(F)         \
  F(std::string, project, "project")       \
  F(std::string, currency, "currency")     \
  F(std::string, bill, "bill")             \
  F(std::string, original, "original")     \
  F(std::string, variations, "variations") \
  F(std::string, revised, "revised")       \
  F(std::string, certified, "certified")   \
  F(std::string, certified_pct, "certifiedPct")
CVZ_RECORD(ConsolidatedRow, CONSOLIDATED_ROW_FIELDS)

#define CONSOLIDATED_VIEW_FIELDS(F)             \
  F(std::vector<ConsolidatedRow>, rows, "rows") \
  F(std::vector<ConsolidatedRow>, totals, "totals")
inline const char* consolidated_view_doc(std::string_view key) {
  if (key == "totals") return "Totals per currency (amounts in different currencies are never added together).";
  return nullptr;
}
CVZ_RECORD_DOC(ConsolidatedView, CONSOLIDATED_VIEW_FIELDS, consolidated_view_doc)

}  // namespace corvane
