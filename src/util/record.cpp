#include "util/record.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "util/text.h"

namespace corvane {

std::string json_type_name(const JsonIn& v) {
  switch (v.type()) {
    case JsonIn::value_t::null: return "null";
    case JsonIn::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case JsonIn::value_t::number_integer:
    case JsonIn::value_t::number_unsigned: return "integer `" + v.dump() + "`";
    case JsonIn::value_t::number_float: return "floating point `" + v.dump() + "`";
    case JsonIn::value_t::string:
      // Quoted as the rest of the input is: never the whole of a long text.
      return "string " + JsonIn(quoted_input(v.get_ref<const std::string&>()))
                             .dump(-1, ' ', false, JsonIn::error_handler_t::replace);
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
std::optional<std::string> Codec<Json>::read(const JsonIn& in, Json& v) {
  v = Json::parse(in.dump());
  return std::nullopt;
}
std::optional<std::string> Codec<std::string>::read(const JsonIn& in, std::string& v) {
  if (!in.is_string()) return "invalid type: " + json_type_name(in) + ", expected a string";
  v = in.get<std::string>();
  return std::nullopt;
}

namespace record_detail {

std::string missing_element_error(size_t size) {
  return "invalid length " + std::to_string(size) + ", expected more fields";
}

Json& member(Json& out, const char* key) { return out[key]; }

std::optional<std::string> read_record(const JsonIn& in, const RecordReader& r) {
  bool array_form = false;
  if (in.is_array() && r.array_form) {
    array_form = true;
    if (in.size() < r.count) return array_length_error(in.size(), r.count, r.name);
  } else if (!in.is_object()) {
    return "invalid type: " + json_type_name(in) + ", expected struct " + r.name;
  }
  for (size_t i = 0; i < r.count; ++i) {
    if (auto e = r.fields[i].read(in, array_form, i, r.fields[i].key, r.addresses[i])) return e;
  }
  // Surplus elements are judged once the fields have been read.
  if (array_form && in.size() > r.count) return array_length_error(in.size(), r.count, r.name);
  return std::nullopt;
}

void add_member(Json::object_t& members, const char* key, Json&& value) { members.emplace_back(key, std::move(value)); }

void write_record(Json& out, const FieldWriter* fields, const void* const* addresses, size_t count) {
  out = Json::object();
  for (size_t i = 0; i < count; ++i) fields[i].write(member(out, fields[i].key), addresses[i]);
}

// Each key is added once, so the members are appended without a look-up.
Json write_record_moved(const FieldMover* fields, void* const* addresses, size_t count) {
  Json out(Json::value_t::object);
  auto& members = out.get_ref<Json::object_t&>();
  members.reserve(count);
  for (size_t i = 0; i < count; ++i) add_member(members, fields[i].key, fields[i].moved(addresses[i]));
  return out;
}

std::string keys_json(std::initializer_list<const char*> keys) {
  std::string out;
  char sep = '[';
  for (const char* key : keys) {
    out += sep;
    sep = ',';
    append_json_string(out, key);
  }
  if (sep == '[') out += '[';
  return out + ']';
}

void append_member_key(std::string& out, char& sep, const char* key) {
  out += sep;
  sep = ',';
  append_json_string(out, key);
  out += ':';
}

std::string ts_list(const std::string& inner) {
  if (inner.find(' ') != std::string::npos) return "(" + inner + ")[]";
  return inner + "[]";
}

std::string ts_interface(TsEmitter& e, const TsRecord& r) {
  if (e.answers && r.keys_text) {
    std::string maker = "(r) => ({";
    for (size_t i = 0; i < r.count; ++i) {
      if (i > 0) maker += ", ";
      append_json_string(maker, r.fields[i].key);
      maker += ": r[" + std::to_string(i) + "]";
    }
    e.add_maker(r.keys_text(), maker + "})");
  }
  if (e.claim(r.name)) {
    std::string decl = r.type_doc ? std::string("/** ") + r.type_doc + " */\n" : std::string();
    decl += "export interface " + std::string(r.name) + " {\n";
    for (size_t i = 0; i < r.count; ++i) {
      const TsField& f = r.fields[i];
      if (r.docs)
        if (const char* doc = r.docs(f.key)) decl += std::string("  /** ") + doc + " */\n";
      decl += std::string("  ") + f.key + (f.optional ? "?: " : ": ") + f.ts(e) + ";\n";
    }
    decl += "}\n";
    e.add(std::move(decl));
  }
  return r.name;
}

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

namespace record_detail {

namespace {

// The length of the well-formed UTF-8 sequence at s[i], or 0 when it is not one.
size_t utf8_length(std::string_view s, size_t i) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  const size_t left = s.size() - i;
  const auto cont = [&](size_t k) { return (b(k) & 0xC0) == 0x80; };
  if (c >= 0xC2 && c <= 0xDF) return left >= 2 && cont(i + 1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (left < 3 || !cont(i + 1) || !cont(i + 2)) return 0;
    if (c == 0xE0 && b(i + 1) < 0xA0) return 0;  // overlong
    if (c == 0xED && b(i + 1) > 0x9F) return 0;  // surrogate
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (left < 4 || !cont(i + 1) || !cont(i + 2) || !cont(i + 3)) return 0;
    if (c == 0xF0 && b(i + 1) < 0x90) return 0;  // overlong
    if (c == 0xF4 && b(i + 1) > 0x8F) return 0;  // beyond U+10FFFF
    return 4;
  }
  return 0;
}

}  // namespace

void append_json_string(std::string& out, std::string_view s) {
  const size_t begin = out.size();
  out += '"';
  size_t run = 0;  // start of the bytes not copied yet
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      const size_t n = utf8_length(s, i);
      if (n == 0) {
        // Not UTF-8: rare, so the whole text goes through the document
        // writer, whose replacement rules the answer must keep.
        out.resize(begin);
        append_json_document(out, Json(std::string(s)));
        return;
      }
      i += n;
      continue;
    }
    if (c >= 0x20 && c != '"' && c != '\\') {
      ++i;
      continue;
    }
    out.append(s.data() + run, i - run);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: {
        static constexpr char hex[] = "0123456789abcdef";
        const char esc[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
        out.append(esc, 6);
      }
    }
    run = ++i;
  }
  out.append(s.data() + run, s.size() - run);
  out += '"';
}

void append_json_integer(std::string& out, int64_t v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void append_json_document(std::string& out, const Json& j) {
  out += j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

namespace {
bool escaped_in_rows(std::string_view key) { return !key.empty() && key.front() == '~'; }

bool has_escaped_key(const Json& j) {
  if (j.is_object()) {
    for (auto it = j.begin(); it != j.end(); ++it)
      if (escaped_in_rows(it.key()) || has_escaped_key(it.value())) return true;
  } else if (j.is_array()) {
    for (const auto& x : j)
      if (has_escaped_key(x)) return true;
  }
  return false;
}

Json with_keys_escaped(const Json& j) {
  if (j.is_object()) {
    Json out = Json::object();
    for (auto it = j.begin(); it != j.end(); ++it)
      out[escaped_in_rows(it.key()) ? "~" + it.key() : it.key()] = with_keys_escaped(it.value());
    return out;
  }
  if (j.is_array()) {
    Json out = Json::array();
    for (const auto& x : j) out.push_back(with_keys_escaped(x));
    return out;
  }
  return j;
}
}  // namespace

void append_json_document(std::string& out, const Json& j, TextForm form) {
  // Documents with such keys are rare: the copy is made only for them.
  if (form == TextForm::Rows && has_escaped_key(j))
    append_json_document(out, with_keys_escaped(j));
  else
    append_json_document(out, j);
}

void append_json_key(std::string& out, std::string_view key, TextForm form) {
  if (form == TextForm::Rows && escaped_in_rows(key)) {
    append_json_string(out, "~" + std::string(key));
    return;
  }
  append_json_string(out, key);
}

}  // namespace record_detail
}  // namespace corvane
