// Terms: one project's contract and payment terms as the back end and the
// front end exchange them. The record only carries values; the terms
// repository checks and stores them.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "domain/admin/project_records.h"
#include "util/enum_codec.h"
#include "util/record.h"

namespace corvane {

// One cut-off exception: the cut-off date the rule gives, then the date it
// is moved to. Travels as a JSON array of exactly two strings.
using CutoffException = std::pair<std::string, std::string>;

template <>
struct Codec<CutoffException> {
  static void write(Json& out, const CutoffException& v) { out = Json::array({v.first, v.second}); }
  static std::optional<std::string> read(const JsonIn& in, CutoffException& v);
  static std::string ts(TsEmitter&) { return "[string, string]"; }
};

#define TERMS_FIELDS(F)                                         \
  CONTRACT_HEAD_FIELDS(F)                                       \
  F(std::optional<std::string>, start, "start", Date)           \
  F(std::optional<std::string>, completion, "completion", Date) \
  F(std::optional<std::string>, signed_, "signed", Date)        \
  PAYMENT_TERMS_FIELDS(F)                                       \
  F(std::vector<CutoffException>, cutoff_exceptions, "cutoffExceptions", Date)

struct Terms {
  TERMS_FIELDS(CVZ_REC_MEMBER)
  bool operator==(const Terms&) const = default;
};

// Object form (unknown keys skipped, optional members absent or null) or an
// array of exactly the 19 members in declaration order.
template <>
struct Codec<Terms> {
  static void write(Json& out, const Terms& v);
  static std::optional<std::string> read(const JsonIn& in, Terms& v);
  static std::string ts(TsEmitter& e);
};
CVZ_RECORD_FIELDS(Terms, TERMS_FIELDS)

// The compact JSON text of a result: members in declaration order.
std::string serialize_terms(const Terms& t);
// The audit snapshot: the same members, kept sorted by key.
nlohmann::json serialize_terms_value(const Terms& t);
// The exceptions as a JSON array of two-string arrays.
nlohmann::json serialize_cutoff_exceptions(const std::vector<CutoffException>& list);

}  // namespace corvane
