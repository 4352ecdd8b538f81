// The records of the commercial registers as the front end and the other
// areas see them: a register's definition (columns and statuses), a row as
// the user sends it, an evaluated row, the view of one register, and the
// state of a claim or notice against its time-bar.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "util/enum_codec.h"
#include "util/record.h"

namespace corvane {

// What a register column holds; it decides how an entry is checked and
// stored, how it is shown and how the workbook writes it.
#define COL_KIND_VALUES(V) \
  V(Text, "text")          \
  V(Long, "long")          \
  V(Number, "number")      \
  V(Money, "money")        \
  V(Date, "date")          \
  V(Int, "int")            \
  V(Pct, "pct")            \
  V(Select, "select")      \
  V(Bool, "bool")
CVZ_ENUM(ColKind, COL_KIND_VALUES)

// The nine commercial registers, in the order they are listed everywhere.
#define REGISTER_KEY_VALUES(V)        \
  V(Risk, "risk")                     \
  V(Claims, "claims")                 \
  V(Bonds, "bonds")                   \
  V(Tenders, "tenders")               \
  V(Clarifications, "clarifications") \
  V(Dayworks, "dayworks")             \
  V(Contra, "contra")                 \
  V(Commitments, "commitments")       \
  V(PriceAdjustment, "priceadj")
CVZ_ENUM(RegisterKey, REGISTER_KEY_VALUES)

// How serious a row's warning is.
#define FLAG_LEVEL_VALUES(V) \
  V(Bad, "bad")              \
  V(Warn, "warn")            \
  V(Info, "info")
CVZ_ENUM(FlagLevel, FLAG_LEVEL_VALUES)

#define COL_DEF_FIELDS(F)        \
  F(std::string, key, "key")     \
  F(std::string, label, "label") \
  F(ColKind, kind, "kind")       \
  F(bool, computed, "computed")  \
  F(std::vector<std::string>, options, "options")
CVZ_RECORD(ColDef, COL_DEF_FIELDS)

#define REGISTER_DEF_FIELDS(F)                      \
  F(RegisterKey, key, "key")                        \
  F(std::string, name, "name")                      \
  F(std::string, ref_prefix, "refPrefix")           \
  F(std::vector<std::string>, statuses, "statuses") \
  F(std::vector<ColDef>, cols, "cols")
CVZ_RECORD(RegisterDef, REGISTER_DEF_FIELDS)

using RegisterValues = std::map<std::string, std::string>;

// A row as typed: no id for a new row, a blank reference for the next one.
#define REGISTER_ROW_INPUT_FIELDS(F)   \
  F(std::optional<int32_t>, id, "id")  \
  F(std::string, reference, "ref", Id) \
  F(std::string, status, "status", Id) \
  F(RegisterValues, values, "values", Note)
CVZ_RECORD(RegisterRowInput, REGISTER_ROW_INPUT_FIELDS)

#define REGISTER_ROW_VIEW_FIELDS(F)           \
  F(int32_t, id, "id")                        \
  F(std::string, reference, "ref")            \
  F(std::string, status, "status")            \
  F(RegisterValues, values, "values")         \
  F(std::optional<std::string>, flag, "flag") \
  F(std::optional<FlagLevel>, flag_level, "flagLevel")
inline const char* register_row_view_doc(std::string_view key) {
  if (key == "values") return "Inputs and computed columns, by column key.";
  if (key == "flag") return "A warning for the row (time-barred, expiring, closing soon …).";
  return nullptr;
}
CVZ_RECORD_DOC(RegisterRowView, REGISTER_ROW_VIEW_FIELDS, register_row_view_doc)

// One entry of a view's register list: key, name and live row count,
// travelling as a three-element array.
struct RegisterCount {
  RegisterKey key{};
  std::string name{};
  int32_t count = 0;
  bool operator==(const RegisterCount&) const = default;
};
template <>
struct Codec<RegisterCount> {
  static void write(Json& out, const RegisterCount& v) { out = Json::array({enum_text(v.key), v.name, v.count}); }
  static std::optional<std::string> read(const JsonIn& in, RegisterCount& v);
  static std::string ts(TsEmitter& e) { return "[" + Codec<RegisterKey>::ts(e) + ", string, number]"; }
};

#define REGISTER_VIEW_FIELDS(F)                                  \
  F(RegisterDef, def, "def")                                     \
  F(std::vector<RegisterRowView>, rows, "rows")                  \
  F(RegisterValues, totals, "totals")                            \
  F(int32_t, notice_days, "noticeDays")                          \
  F(std::optional<std::vector<std::string>>, weights, "weights") \
  F(std::vector<RegisterCount>, registers, "registers")
inline const char* register_view_doc(std::string_view key) {
  if (key == "totals") return "Totals of the money columns (by key).";
  return nullptr;
}
CVZ_RECORD_DOC(RegisterView, REGISTER_VIEW_FIELDS, register_view_doc)

// How a notice or claim stands against its time-bar; late, open and barred
// carry a count of days.
#define TIME_BAR_STATE_VALUES(V) \
  V(InTime, "inTime")            \
  V(Late, "late")                \
  V(Open, "open")                \
  V(Barred, "barred")            \
  V(NoEvent, "noEvent")
CVZ_ENUM(TimeBarState, TIME_BAR_STATE_VALUES)

constexpr bool time_bar_has_days(TimeBarState s) {
  return s == TimeBarState::Late || s == TimeBarState::Open || s == TimeBarState::Barred;
}

// Written as {"state": …} with "days" only for the states that carry it.
struct TimeBar {
  TimeBarState state = TimeBarState::NoEvent;
  int32_t days = 0;  // meaningful only where time_bar_has_days(state)
  bool operator==(const TimeBar&) const = default;
};
template <>
struct Codec<TimeBar> {
  static void write(Json& out, const TimeBar& v);
  static std::optional<std::string> read(const JsonIn& in, TimeBar& v);
  static std::string ts(TsEmitter& e);
};
CVZ_NO_TEXTS(TimeBar)

// A workspace-wide letter pattern for one kind of notice under one clause of
// one contract form; `days` 0 means no time-bar. `builtin` is only reported:
// a save never takes it from the caller.
#define NOTICE_TEMPLATE_FIELDS(F)      \
  F(std::optional<int32_t>, id, "id")  \
  F(std::string, form, "form", Name)   \
  F(std::string, clause, "clause", Id) \
  F(std::string, kind, "type", Id)     \
  F(std::string, title, "title", Name) \
  F(std::string, body, "body", Note)   \
  F(int32_t, days, "days")             \
  F(bool, builtin, "builtin")
CVZ_RECORD_ARRAY(NoticeTemplate, NOTICE_TEMPLATE_FIELDS)

// Where a notice stands; only a draft counts as not yet given.
#define NOTICE_STATUS_VALUES(V)   \
  V(Draft, "draft")               \
  V(Sent, "sent")                 \
  V(Acknowledged, "acknowledged") \
  V(Closed, "closed")
CVZ_ENUM(NoticeStatus, NOTICE_STATUS_VALUES)
CVZ_ENUM_LABELS(NoticeStatus, "Draft", "Sent", "Acknowledged", "Closed")

// One contractual notice of a project. The time-bar date and state are
// worked out on every read and never stored; a save reads and ignores them.
#define NOTICE_FIELDS(F)                                       \
  F(std::optional<int32_t>, id, "id")                          \
  F(std::string, no, "no", Id)                                 \
  F(std::optional<int32_t>, template_id, "templateId")         \
  F(std::string, kind, "type", Id)                             \
  F(std::string, clause, "clause", Id)                         \
  F(std::optional<std::string>, date, "date", Date)            \
  F(std::optional<std::string>, event_date, "eventDate", Date) \
  F(int32_t, days, "days")                                     \
  F(std::string, recipient, "recipient", Name)                 \
  F(std::string, subject, "subject", Name)                     \
  F(CodeText<NoticeStatus>, status, "status", ByBody)          \
  F(std::string, body, "body", Note)                           \
  F(std::optional<int32_t>, claim_id, "claimId")               \
  F(std::optional<std::string>, time_bar, "timeBar", Ignored)  \
  F(std::optional<TimeBar>, time_bar_state, "timeBarState")
inline const char* notice_doc(std::string_view key) {
  if (key == "timeBar") return "Read-only: the time-bar date and its state.";
  return nullptr;
}
CVZ_RECORD_ARRAY_DOC(Notice, NOTICE_FIELDS, notice_doc)

}  // namespace corvane
