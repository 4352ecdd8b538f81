// The records of the pricing tools as the front end sees them: the tender
// estimate, rate-library entries and rate suggestions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/record.h"

namespace corvane {

// One bill of the tender, or the Total row (no id, no percentages). The three
// percentages are the bill's own overrides only.
#define TENDER_BILL_FIELDS(F)                                  \
  F(std::optional<int32_t>, bill_id, "billId")                 \
  F(std::string, label, "label")                               \
  F(std::string, direct, "direct")                             \
  F(std::optional<std::string>, overheads_pct, "overheadsPct") \
  F(std::optional<std::string>, risk_pct, "riskPct")           \
  F(std::optional<std::string>, profit_pct, "profitPct")       \
  F(std::string, overheads, "overheads")                       \
  F(std::string, risk, "risk")                                 \
  F(std::string, profit, "profit")                             \
  F(std::string, total, "total")                               \
  F(std::string, margin_pct, "marginPct")                      \
  F(std::string, factor, "factor")
// TenderBill has to be declared ahead of TenderView, which holds it by value in two ways: in the
// list of bills and as the Total row.
CVZ_RECORD(TenderBill, TENDER_BILL_FIELDS)

#define TENDER_VIEW_FIELDS(F)                   \
  F(std::string, overheads_pct, "overheadsPct") \
  F(std::string, risk_pct, "riskPct")           \
  F(std::string, profit_pct, "profitPct")       \
  F(std::string, notes, "notes")                \
  F(std::vector<TenderBill>, bills, "bills")    \
  F(TenderBill, total, "total")
CVZ_RECORD(TenderView, TENDER_VIEW_FIELDS)

// Read from an object or from an array of its values; `id` null for a new entry.
#define LIBRARY_RATE_FIELDS(F)                      \
  F(std::optional<int32_t>, id, "id")               \
  F(std::string, code, "code", Id)                  \
  F(std::string, description, "description", Note)  \
  F(std::string, unit, "unit", Id(20))              \
  F(std::string, rate, "rate", Number)              \
  F(std::string, currency, "currency", Id)          \
  F(std::string, source, "source", Name)            \
  F(std::optional<std::string>, date, "date", Date) \
  F(std::string, tags, "tags", Name)
CVZ_RECORD_ARRAY(LibraryRate, LIBRARY_RATE_FIELDS)

#define CANDIDATE_FIELDS(F)                  \
  F(std::string, source, "source")           \
  F(std::string, code, "code")               \
  F(std::string, description, "description") \
  F(std::string, unit, "unit")               \
  F(std::string, rate, "rate")               \
  F(int32_t, confidence, "confidence")
CVZ_RECORD(Candidate, CANDIDATE_FIELDS)

#define SUGGESTION_FIELDS(F)                 \
  F(int32_t, item_id, "itemId")              \
  F(std::string, reference, "ref")           \
  F(std::string, description, "description") \
  F(std::string, unit, "unit")               \
  F(std::string, rate, "rate")               \
  F(std::vector<Candidate>, candidates, "candidates")
CVZ_RECORD(Suggestion, SUGGESTION_FIELDS)

// One accepted rate: [itemId, rate text], exactly two elements.
struct RatePair {
  // Starts at 0 so that a default-built pair holds a defined id until read fills it.
  int32_t item_id = 0;
  std::string rate;
  // Rates compare as text, not as amounts: {7, "12.5"} and {7, "12.50"} are different pairs.
  bool operator==(const RatePair&) const = default;
};
// Item 7 at 12.50 travels as [7, "12.50"]. The functions write, read and ts each spell out this
// order by hand, so a change to the members has to be made in all three.
template <>
struct Codec<RatePair> {
  static void write(Json& out, const RatePair& v) { out = Json::array({v.item_id, v.rate}); }
  // An empty result means success; otherwise it holds the text of the first error found. The
  // members are filled one after the other, so when the rate fails to read, item_id may already
  // hold the new value.
  static std::optional<std::string> read(const JsonIn& in, RatePair& v) {
    // The type is tested before the length, so that an object with two members is refused as the
    // wrong type and not indexed like a list.
    if (!in.is_array()) return "invalid type: " + json_type_name(in) + ", expected a tuple of size 2";
    // Extra elements are refused, not ignored: [7, "12.50", "x"] answers "invalid length 3,
    // expected a tuple of size 2".
    if (in.size() != 2) return "invalid length " + std::to_string(in.size()) + ", expected a tuple of size 2";
    if (auto e = Codec<int32_t>::read(in[0], v.item_id)) return e;
    return Codec<std::string>::read(in[1], v.rate);
  }
  static std::string ts(TsEmitter&) { return "[number, string]"; }
};
// The elements are visited under their positions, "0" and "1", since the array form gives them no
// names.
template <>
struct RecordFields<RatePair> {
  // R is deduced, so the same walk serves a const pair and one that visit may change.
  template <class R, class V>
  static void each(R& v, V&& visit) {
    visit("0", v.item_id);
    // Only the rate carries a text rule here; the id is visited without one.
    visit("1", v.rate, text_rules::Number("Rate"));
  }
};

}  // namespace corvane
