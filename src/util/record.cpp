#include "util/record.h"

#include <cmath>
#include <limits>

namespace corvane {

std::string json_type_name(const JsonIn& v) {
  switch (v.type()) {
    case JsonIn::value_t::null: return "null";
    case JsonIn::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case JsonIn::value_t::number_integer:
    case JsonIn::value_t::number_unsigned: return "integer `" + v.dump() + "`";
    case JsonIn::value_t::number_float: return "floating point `" + v.dump() + "`";
    case JsonIn::value_t::string: return "string " + v.dump();
    case JsonIn::value_t::array: return "sequence";
    case JsonIn::value_t::object: return "map";
    default: return "value";
  }
}

namespace {
template <class I>
std::optional<std::string> read_integer(const JsonIn& in, I& v, const char* expected) {
  if (in.is_number_unsigned()) {
    auto u = in.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<I>::max()))
      return "invalid value: integer `" + in.dump() + "`, expected " + expected;
    v = static_cast<I>(u);
    return std::nullopt;
  }
  if (in.is_number_integer()) {
    auto s = in.get<int64_t>();
    if (s < static_cast<int64_t>(std::numeric_limits<I>::min()) ||
        s > static_cast<int64_t>(std::numeric_limits<I>::max()))
      return "invalid value: integer `" + in.dump() + "`, expected " + expected;
    v = static_cast<I>(s);
    return std::nullopt;
  }
  return "invalid type: " + json_type_name(in) + ", expected " + expected;
}
}  // namespace

std::optional<std::string> Codec<int32_t>::read(const JsonIn& in, int32_t& v) { return read_integer(in, v, "i32"); }
std::optional<std::string> Codec<int64_t>::read(const JsonIn& in, int64_t& v) { return read_integer(in, v, "i64"); }
std::optional<std::string> Codec<double>::read(const JsonIn& in, double& v) {
  if (!in.is_number()) return "invalid type: " + json_type_name(in) + ", expected f64";
  v = in.get<double>();
  return std::nullopt;
}
std::optional<std::string> Codec<bool>::read(const JsonIn& in, bool& v) {
  if (!in.is_boolean()) return "invalid type: " + json_type_name(in) + ", expected a boolean";
  v = in.get<bool>();
  return std::nullopt;
}
std::optional<std::string> Codec<std::string>::read(const JsonIn& in, std::string& v) {
  if (!in.is_string()) return "invalid type: " + json_type_name(in) + ", expected a string";
  v = in.get<std::string>();
  return std::nullopt;
}

namespace record_detail {
std::optional<std::string> read_field_from_object(const JsonIn& obj, std::string_view key, bool optional_field,
                                                  const JsonIn*& value) {
  auto it = obj.find(std::string(key));
  if (it == obj.end()) {
    value = nullptr;
    if (optional_field) return std::nullopt;
    return "missing field `" + std::string(key) + "`";
  }
  value = &*it;
  return std::nullopt;
}
}  // namespace record_detail

}  // namespace corvane
