// The records in which the cost dashboard reaches the front end: the view of
// one or several projects at a cut-off, its tiles, alerts and sections, the
// fixed catalogue of the twenty sections and a user's section layout.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "domain/common/window_keys.h"
#include "domain/dashboard/input_types.h"
#include "domain/reports/report.h"
#include "util/enum_codec.h"
#include "util/record.h"

namespace corvane {

// A pair travels as a two-element array.
template <class A, class B>
struct Codec<std::pair<A, B>> {
  static void write(Json& out, const std::pair<A, B>& v) {
    out = Json::array();
    Json a, b;
    Codec<A>::write(a, v.first);
    Codec<B>::write(b, v.second);
    out.push_back(std::move(a));
    out.push_back(std::move(b));
  }
  static std::optional<std::string> read(const JsonIn& in, std::pair<A, B>& v) {
    if (!in.is_array() || in.size() != 2) return "invalid type: " + json_type_name(in) + ", expected a pair";
    if (auto e = Codec<A>::read(in[0], v.first)) return e;
    return Codec<B>::read(in[1], v.second);
  }
  static std::string ts(TsEmitter& e) { return "[" + Codec<A>::ts(e) + ", " + Codec<B>::ts(e) + "]"; }
};

// The section catalogue, in display order.
#define SECTION_KEY_VALUES(V)         \
  V(Exec, "exec")                     \
  V(Key, "key")                       \
  V(Attention, "attention")           \
  V(Ew, "ew")                         \
  V(Av, "av")                         \
  V(Concerns, "concerns")             \
  V(Remarks, "remarks")               \
  V(Contract, "contract")             \
  V(Retention, "retention")           \
  V(Ipc, "ipc")                       \
  V(ByBill, "by_bill")                \
  V(Variations, "variations")         \
  V(Ps, "ps")                         \
  V(Pc, "pc")                         \
  V(Cost, "cost")                     \
  V(Cashflow, "cashflow")             \
  V(Subcontractors, "subcontractors") \
  V(Claims, "claims")                 \
  V(Other, "other")                   \
  V(Compared, "compared")
CVZ_ENUM(SectionKey, SECTION_KEY_VALUES)

inline constexpr size_t kSectionCount = EnumTexts<SectionKey>::kCount;

// The title of a section key in the catalogue.
std::string section_title(SectionKey key);
// The catalogue's keys as texts, in order.
std::vector<std::string> section_catalogue_keys();

// How a tile's value reads.
#define TILE_KIND_VALUES(V) \
  V(Money, "money")         \
  V(Ratio, "ratio")         \
  V(Pct, "pct")             \
  V(Count, "count")
CVZ_ENUM(TileKind, TILE_KIND_VALUES)

// How serious an alert is, most serious first; a tile is highlighted warn or bad.
#define ALERT_LEVEL_VALUES(V) \
  V(Bad, "bad")               \
  V(Warn, "warn")             \
  V(Info, "info")
CVZ_ENUM(AlertLevel, ALERT_LEVEL_VALUES)
CVZ_ENUM_LABELS(AlertLevel, "Serious", "Warning", "Note")

#define TILE_FIELDS(F)                          \
  F(std::string, key, "key")                    \
  F(std::string, label, "label")                \
  F(std::string, value, "value")                \
  F(TileKind, kind, "kind")                     \
  F(std::optional<std::string>, note, "note")   \
  F(std::optional<WindowKey>, window, "window") \
  F(std::optional<AlertLevel>, level, "level")
CVZ_RECORD(Tile, TILE_FIELDS)

#define ALERT_VIEW_FIELDS(F)     \
  F(AlertLevel, level, "level")  \
  F(std::string, text, "text")   \
  F(WindowKey, window, "window") \
  F(int32_t, project_id, "projectId")
CVZ_RECORD(AlertView, ALERT_VIEW_FIELDS)

inline const char* dash_section_doc(std::string_view key) {
  if (key == "window") return "The window the section's \"Open ›\" opens.";
  if (key == "edit") return "The input type the section's \"Edit ›\" opens.";
  return nullptr;
}
#define DASH_SECTION_FIELDS(F)                       \
  F(SectionKey, key, "key")                          \
  F(std::string, title, "title")                     \
  F(std::optional<WindowKey>, window, "window")      \
  F(std::optional<DashboardInputKind>, edit, "edit") \
  F(std::vector<ReportBlock>, blocks, "blocks")
CVZ_RECORD_DOC(DashSection, DASH_SECTION_FIELDS, dash_section_doc)

// (period number, cut-off) and (project id, version).
using PeriodCutoff = std::pair<int32_t, std::string>;
using ProjectVersionPair = std::pair<int32_t, int32_t>;

inline const char* dashboard_view_doc(std::string_view key) {
  if (key == "cutoffs") return "IPC cut-offs to choose from (single project).";
  if (key == "versions") return "Per-project versions (for refreshing when data changes).";
  return nullptr;
}
#define DASHBOARD_VIEW_FIELDS(F)                      \
  F(std::vector<int32_t>, project_ids, "projectIds")  \
  F(std::string, title, "title")                      \
  F(std::string, cutoff, "cutoff")                    \
  F(std::string, currency, "currency")                \
  F(bool, mixed_currency, "mixedCurrency")            \
  F(std::vector<Tile>, tiles, "tiles")                \
  F(std::vector<std::string>, narrative, "narrative") \
  F(std::vector<std::string>, remarks, "remarks")     \
  F(std::vector<AlertView>, alerts, "alerts")         \
  F(std::vector<DashSection>, sections, "sections")   \
  F(std::vector<PeriodCutoff>, cutoffs, "cutoffs")    \
  F(std::vector<ProjectVersionPair>, versions, "versions")
CVZ_RECORD_DOC(DashboardView, DASHBOARD_VIEW_FIELDS, dashboard_view_doc)

// Stored layouts may name keys outside the catalogue, so they stay texts.
inline const char* section_layout_doc(std::string_view key) {
  if (key == "visible") return "Visible sections in order.";
  return nullptr;
}
#define SECTION_LAYOUT_FIELDS(F) F(std::vector<std::string>, visible, "visible", Id)
CVZ_RECORD_DOC(SectionLayout, SECTION_LAYOUT_FIELDS, section_layout_doc)

}  // namespace corvane
