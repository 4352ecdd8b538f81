/*
 * Reads and writes the records whose JSON form is handled by hand, and supplies the doc texts of
 * several record types. The readers share one convention: an empty result means success, a
 * returned text is the error. Stored Hist text goes through parse_hist_json, which watches for
 * repeated keys while parsing and then hands the tree to the Hist reader; write_hist_json is the
 * way back. That reader runs off kHistFields, while the Hist writer and type run off HIST_FIELDS,
 * so the two lists have to change together.
 */
#include "domain/valuation/records.h"

#include <set>
#include <vector>

#include "util/json_text.h"
#include "util/record_length.h"
#include "util/text.h"

namespace corvane {

namespace {
// Also the exact length the array form must have. Raised without a new row in kHistFields, it
// would leave a zeroed entry with a null key.
constexpr size_t kHistFieldCount = 10;
constexpr const char* kHistDoc = "Stored values of an imported (history-only) certificate.";

// The members in declaration order; net and vat are the optional ones.
struct HistField {
  const char* key;
  // Each row sets one of the two member pointers; a non-null opt also marks the field as one that
  // may be absent or null.
  std::string Hist::*text;
  std::optional<std::string> Hist::*opt;
};
constexpr HistField kHistFields[kHistFieldCount] = {
    {"wd", &Hist::work_done, nullptr},
    {"vo", &Hist::variations, nullptr},
    {"claims", &Hist::claims, nullptr},
    {"mos", &Hist::materials_on_site, nullptr},
    {"gross", &Hist::gross, nullptr},
    {"ret", &Hist::retention, nullptr},
    {"adv", &Hist::advance_recovery, nullptr},
    {"ded", &Hist::deductions, nullptr},
    {"net", nullptr, &Hist::net},
    {"vat", nullptr, &Hist::vat},
};

// Takes strings alone: "12.50" is stored as typed, the number 12.5 is a type error, and text that
// is no number passes. Null clears net or vat but is an error for the other fields.
std::optional<std::string> read_hist_value(const JsonIn& v, const HistField& f, Hist& h) {
  if (f.opt && v.is_null()) {
    (h.*f.opt).reset();
    return std::nullopt;
  }
  if (!v.is_string()) return "invalid type: " + json_type_name(v) + ", expected a string";
  if (f.opt)
    h.*f.opt = v.get<std::string>();
  else
    h.*f.text = v.get<std::string>();
  return std::nullopt;
}
}  // namespace

std::string Codec<Which>::ts(TsEmitter& e) {
  return declare(e, "\"sub\": Applied (IPA, the contractor's claim). \"appr\": Certified (IPC).");
}

// Matches the JSON key, not the C++ member name; nullptr means the field has no doc text.
const char* period_summary_doc(std::string_view key) {
  if (key == "applied") return "J on the applied basis (amount applied for).";
  if (key == "certified") return "J on the certified basis (amount due), only once certified.";
  if (key == "overdue") return "What is overdue today.";
  if (key == "currency") return "The currency of its figures: a certificate's as issued, else the project's.";
  return nullptr;
}

const char* payment_doc(std::string_view key) {
  return key == "currency" ? "The currency of the application it was received against." : nullptr;
}

const char* periods_view_doc(std::string_view key) {
  return key == "nextCutoff" ? "The cut-off the next application would get." : nullptr;
}

const char* period_item_doc(std::string_view key) {
  return key == "subPct" ? "% complete (applied / certified), for lump-sum items." : nullptr;
}

const char* qty_edit_doc(std::string_view key) {
  if (key == "qty") return "Cumulative quantity to date \u2026";
  if (key == "pct") return "\u2026 or % complete (lump-sum items): qty = % \u00d7 BOQ quantity.";
  if (key == "thisPeriod") return "\u2026 or \"this period\" quantity: cumulative = previous + this.";
  return nullptr;
}

const char* period_values_doc(std::string_view key) {
  return key == "ded" ? "Other deductions to date; empty = carry forward." : nullptr;
}

std::optional<std::string> Codec<QtyEdit>::read(const JsonIn& in, QtyEdit& v) {
  const bool array_form = in.is_array();
  if (!array_form && !in.is_object()) return "invalid type: " + json_type_name(in) + ", expected struct QtyEdit";
  if (array_form) {
    // The 5 must equal the number of fields in QTY_EDIT_FIELDS, since array members are told apart
    // by position alone.
    if (auto e = record_detail::array_length_error(in.size(), 5, "QtyEdit")) return e;
  }
  // Declared for the field expansion below, which is its sole user in this function.
  size_t index = 0;
  QTY_EDIT_FIELDS(CVZ_REC_READ)
  return std::nullopt;
}

std::optional<std::string> Codec<PeriodValues>::read(const JsonIn& in, PeriodValues& v) {
  const bool array_form = in.is_array();
  if (!array_form && !in.is_object()) return "invalid type: " + json_type_name(in) + ", expected struct PeriodValues";
  if (array_form) {
    if (auto e = record_detail::array_length_error(in.size(), 6, "PeriodValues")) return e;
  }
  size_t index = 0;
  PERIOD_VALUES_FIELDS(CVZ_REC_READ)
  return std::nullopt;
}

std::optional<std::string> Codec<Which>::read(const JsonIn& in, Which& w) {
  auto word = [&](const std::string& s) -> std::optional<std::string> {
    const std::optional<Which> side = enum_from_text<Which>(s);
    if (!side) return "unknown variant `" + quoted_input(s) + "`, expected `sub` or `appr`";
    w = *side;
    return std::nullopt;
  };
  if (in.is_string()) return word(in.get<std::string>());
  // The size test comes first so that begin() is valid. {"appr": null} reads as Certified,
  // {"appr": 1} falls through to the type error, and {"x": null} gives the unknown variant error.
  if (in.is_object() && in.size() == 1 && in.begin().value().is_null()) return word(in.begin().key());
  return "invalid type: " + json_type_name(in) + ", expected enum Which";
}

void Codec<Hist>::write(Json& out, const Hist& v) {
  out = Json::object();
  HIST_FIELDS(CVZ_REC_WRITE)
}

// Fields are stored as they are read, so after an error v may hold some new values and should be
// dropped.
std::optional<std::string> Codec<Hist>::read(const JsonIn& in, Hist& v) {
  if (in.is_object()) {
    // Walking the table rather than the input is what skips unknown keys.
    for (const auto& f : kHistFields) {
      auto it = in.find(f.key);
      if (it == in.end()) {
        // An absent net or vat keeps whatever v held, unlike an explicit null, which resets it;
        // start from a fresh Hist.
        if (f.opt) continue;
        return std::string("missing field `") + f.key + "`";
      }
      if (auto e = read_hist_value(*it, f, v)) return e;
    }
    return std::nullopt;
  }
  if (in.is_array()) {
    // Checked before indexing, so in[i] stays in range. An array cannot omit net or vat, but may
    // hold null in their places.
    if (auto e = record_detail::array_length_error(in.size(), kHistFieldCount, "Hist")) return e;
    for (size_t i = 0; i < kHistFieldCount; ++i) {
      if (auto e = read_hist_value(in[i], kHistFields[i], v)) return e;
    }
    return std::nullopt;
  }
  return "invalid type: " + json_type_name(in) + ", expected struct Hist";
}

std::string Codec<Hist>::ts(TsEmitter& e) {
  // The closing {} is an extra empty element, which the size minus one below leaves out.
  static constexpr record_detail::TsField kFields[] = {HIST_FIELDS(CVZ_REC_TS_FIELD){}};
  return record_detail::ts_interface(e, {"Hist", kFields, std::size(kFields) - 1, nullptr, kHistDoc});
}

std::optional<Hist> parse_hist_json(std::string_view text) {
  // The parser keeps the last of two equal keys; a stored text must not have any.
  std::vector<std::set<std::string>> open_objects;
  bool duplicate = false;
  // One key set per open object, so a key may recur in different objects but not within one:
  // {"wd":"1","wd":"2"} sets duplicate.
  auto watch = [&](int, JsonIn::parse_event_t event, JsonIn& parsed) {
    if (event == JsonIn::parse_event_t::object_start)
      open_objects.emplace_back();
    else if (event == JsonIn::parse_event_t::object_end && !open_objects.empty())
      open_objects.pop_back();
    else if (event == JsonIn::parse_event_t::key && !open_objects.empty() &&
             !open_objects.back().insert(parsed.get<std::string>()).second)
      duplicate = true;
    // Returning true keeps the parsed value in the tree; the watcher just observes.
    return true;
  };
  JsonIn v = parse_json_watched(text, watch, false);
  if (v.is_discarded() || duplicate) return std::nullopt;
  Hist h;
  // A result here is an error text, so true means failure and the partly filled h is discarded.
  if (read_json_value(v, h)) return std::nullopt;
  return h;
}

std::string write_hist_json(const Hist& h) {
  // Indent -1 gives one line without spacing; the replace handler substitutes invalid UTF-8
  // instead of throwing.
  return dump_json(to_json_value(h), -1, ' ', false, Json::error_handler_t::replace);
}

// Converting to the sorted nlohmann::json puts "adv" first, where the stored text starts with
// "wd".
nlohmann::json hist_to_json_value(const Hist& h) { return nlohmann::json(to_json_value(h)); }

}  // namespace corvane
