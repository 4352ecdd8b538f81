/*
 * Carries contract terms between JSON and C++. One macro list of fields drives writing, reading
 * and the TypeScript declaration, so all three follow the same members in the same order. A read
 * answers with an error text, or with an empty optional when it succeeds. The text form keeps that
 * order, while the plain json form is sorted and gets its cut-off exceptions from a function of
 * their own.
 */
#include "domain/valuation/terms.h"

#include "util/json_text.h"
#include "util/record_length.h"

namespace corvane {

namespace {
// Has to match the number of members in TERMS_FIELDS, or the length check and the member list
// would disagree.
constexpr size_t kTermsFieldCount = 19;
constexpr const char* kExceptionsDoc = "[[regular cut-off, moved cut-off], …] as YYYY-MM-DD.";
}  // namespace

std::optional<std::string> Codec<CutoffException>::read(const JsonIn& in, CutoffException& v) {
  if (!in.is_array()) return "invalid type: " + json_type_name(in) + ", expected a tuple of size 2";
  if (in.size() != 2) return "invalid length " + std::to_string(in.size()) + ", expected a tuple of size 2";
  // If the second text fails, v.first already holds its new value, so v is not to be used after an
  // error.
  if (auto e = Codec<std::string>::read(in[0], v.first)) return e;
  return Codec<std::string>::read(in[1], v.second);
}

void Codec<Terms>::write(Json& out, const Terms& v) {
  out = Json::object();
  TERMS_FIELDS(CVZ_REC_WRITE)
}

std::optional<std::string> Codec<Terms>::read(const JsonIn& in, Terms& v) {
  const bool array_form = in.is_array();
  if (!array_form && !in.is_object()) return "invalid type: " + json_type_name(in) + ", expected struct Terms";
  // The array form names every member, the optional ones as null.
  if (array_form) {
    if (auto e = record_detail::array_length_error(in.size(), kTermsFieldCount, "Terms")) return e;
  }
  size_t index = 0;
  TERMS_FIELDS(CVZ_REC_READ)
  return std::nullopt;
}

std::string Codec<Terms>::ts(TsEmitter& e) {
  if (e.claim("Terms")) {
    std::string decl = "export interface Terms {\n";
#define TERMS_TS_MEMBER(type, name, key, ...)                                                                \
  if (std::string_view(key) == "cutoffExceptions") decl += std::string("  /** ") + kExceptionsDoc + " */\n"; \
  decl += std::string("  ") + key + ": " + ::corvane::Codec<type>::ts(e) + ";\n";
    TERMS_FIELDS(TERMS_TS_MEMBER)
#undef TERMS_TS_MEMBER
    decl += "}\n";
    e.add(std::move(decl));
  }
  return "Terms";
}

std::string serialize_terms(const Terms& t) {
  // The replace handler writes U+FFFD for invalid UTF-8, where the strict default would throw.
  return dump_json(to_json_value(t), -1, ' ', false, Json::error_handler_t::replace);
}

nlohmann::json serialize_cutoff_exceptions(const std::vector<CutoffException>& list) {
  nlohmann::json out = nlohmann::json::array();
  for (const auto& [regular, moved] : list) out.push_back(nlohmann::json::array({regular, moved}));
  return out;
}

nlohmann::json serialize_terms_value(const Terms& t) {
  // A plain json keeps its members sorted by key.
  nlohmann::json v(to_json_value(t));
  v["cutoffExceptions"] = serialize_cutoff_exceptions(t.cutoff_exceptions);
  return v;
}

}  // namespace corvane
