/*
 * Holds the hand-written parts of the record codecs: description texts looked up by JSON key, and
 * readers for values that arrive as pairs or in more than one form. A reader returns an error text
 * on failure and nothing on success, and passes on the first error from a nested reader. It fills
 * the target as it goes, so after an error the target may be partly changed.
 */
#include "domain/schedule/records.h"

namespace corvane {

// Keys without a description give null, as in the other lookups below.
const char* health_view_doc(std::string_view key) {
  if (key == "itemsNotLinked") return "QS metrics.";
  return nullptr;
}

const char* mapping_view_doc(std::string_view key) {
  if (key == "mappedCost") return "Per bill: mapped planned cost from the schedule.";
  return nullptr;
}

std::optional<std::string> Codec<MappedCost>::read(const JsonIn& in, MappedCost& v) {
  // Shape and length are checked together before anything is read, so a three-element array is
  // reported as an invalid type and not as an invalid length.
  if (!in.is_array() || in.size() != 2) return "invalid type: " + json_type_name(in) + ", expected a pair";
  if (auto e = Codec<int32_t>::read(in[0], v.bill_id)) return e;
  return Codec<std::string>::read(in[1], v.amount);
}

const char* dist_row_doc(std::string_view key) {
  if (key == "pct") return "Monthly % aligned with `months` (\"\" when none).";
  if (key == "deleted") return "An item deleted from the BoQ since: its months kept, its amount 0.";
  return nullptr;
}

// The columns stop at 600 months; what lies after them is named, not dropped silently.
constexpr const char* kCutDoc =
    "The first month past the 600 months shown and the planned value from it on, which the figures leave out; "
    "null when nothing is left out.";

const char* dist_view_doc(std::string_view key) {
  if (key == "planned") return "Planned value by month (not cumulative) and cumulative, aligned with `months`.";
  // The distribution and cash-flow views share this text, so an edit to it changes both.
  if (key == "cutFrom") return kCutDoc;
  return nullptr;
}

const char* cash_flow_view_doc(std::string_view key) {
  if (key == "cutFrom") return kCutDoc;
  return nullptr;
}

const char* ev_view_doc(std::string_view key) {
  if (key == "atMonth") return "The month the figures are read at (current month, or the last month with data).";
  return nullptr;
}

const char* cash_flow_row_doc(std::string_view key) {
  if (key == "certifiedCum")
    return "Actual: certified gross to date and paid to date at the month end (blank in the future).";
  return nullptr;
}

// Accepts an object with named fields or an array of exactly two elements, in the order bill,
// item.
std::optional<std::string> Codec<DistTarget>::read(const JsonIn& in, DistTarget& v) {
  if (in.is_object()) {
    // Both keys are optional: a missing one leaves its field as it was, and other keys are
    // ignored.
    if (auto it = in.find("billId"); it != in.end()) {
      if (auto e = Codec<std::optional<int32_t>>::read(*it, v.bill_id)) return e;
    }
    if (auto it = in.find("itemId"); it != in.end()) {
      if (auto e = Codec<std::optional<int32_t>>::read(*it, v.item_id)) return e;
    }
    return std::nullopt;
  }
  if (in.is_array()) {
    // The elements are read before their count is judged.
    if (in.size() > 0) {
      // This order decides which error is reported: a one-element array with a bad bill id gives
      // the id's error, and the length error comes only if that element reads well.
      if (auto e = Codec<std::optional<int32_t>>::read(in[0], v.bill_id)) return e;
    }
    if (in.size() > 1) {
      if (auto e = Codec<std::optional<int32_t>>::read(in[1], v.item_id)) return e;
    }
    if (in.size() < 2)
      return "invalid length " + std::to_string(in.size()) + ", expected struct DistTarget with 2 elements";
    // By now the first two elements are already stored in the target, although the read is
    // refused.
    if (in.size() > 2) return "invalid length " + std::to_string(in.size()) + ", expected fewer elements";
    return std::nullopt;
  }
  return "invalid type: " + json_type_name(in) + ", expected struct DistTarget";
}

std::string Codec<DistTarget>::ts(TsEmitter& e) {
  // The interface text is added only when the claim succeeds, while the type name is returned
  // either way so that other types can refer to it. The optional, nullable fields mirror what the
  // object form of the reader accepts.
  if (e.claim("DistTarget"))
    e.add("export interface DistTarget {\n  billId?: number | null;\n  itemId?: number | null;\n}\n");
  return "DistTarget";
}

std::optional<std::string> Codec<MonthPctText>::read(const JsonIn& in, MonthPctText& v) {
  if (!in.is_array()) return "invalid type: " + json_type_name(in) + ", expected a tuple of size 2";
  // As with DistTarget, elements come before the length, so an array of three with an unreadable
  // month reports the month. An empty array reads nothing and fails on its length of 0.
  if (in.size() > 0) {
    if (auto e = Codec<std::string>::read(in[0], v.month)) return e;
  }
  if (in.size() > 1) {
    if (auto e = Codec<std::string>::read(in[1], v.pct)) return e;
  }
  if (in.size() != 2) return "invalid length " + std::to_string(in.size()) + ", expected a tuple of size 2";
  return std::nullopt;
}

}  // namespace corvane
