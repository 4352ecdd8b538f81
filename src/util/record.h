// Records: each record the front end sees is declared once, as a list of
// fields. The declaration gives the struct, its JSON writer (keys in the
// declared order), its strict reader and its TypeScript type.
//
//   #define PROJECT_MEMBER_FIELDS(F)  /* each line ends in a backslash */
//     F(int32_t, user_id, "userId")
//     F(std::string, name, "name", Name)
//   CVZ_RECORD(ProjectMember, PROJECT_MEMBER_FIELDS)
//
// and, once, in the record_codecs.cpp of the header's folder:
//
//   CVZ_RECORD_DEFINE(ProjectMember, PROJECT_MEMBER_FIELDS)
//
// The header declares the codec's functions; that line compiles them, so a
// file that includes the record does not (a record without the line links
// with "undefined reference to Codec<Name>::...").
//
// Readers accept an object; records declared with CVZ_RECORD_ARRAY also
// accept an array of the fields in declared order. A text field names its
// kind last (util/text_rule.h); every text of a record a command reads must,
// and the argument reader holds it to its kind's rule.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/record_length.h"
#include "util/text_rule.h"

namespace corvane {

using Json = nlohmann::ordered_json;  // written: keys keep their order
using JsonIn = nlohmann::json;        // read

// Collects TypeScript declarations reachable from the command table.
class TsEmitter {
 public:
  // Returns true the first time a name is seen, so each type is emitted once.
  bool claim(const std::string& name) { return seen_.insert(name).second; }
  void add(std::string declaration) { decls_.push_back(std::move(declaration)); }
  const std::vector<std::string>& declarations() const { return decls_; }

  // While set, records met are answers' records: each gets a maker that
  // builds it from a row of its values (see TextForm::Rows).
  bool answers = false;
  void add_maker(const std::string& keys_text, std::string maker) {
    if (answers) makers_.emplace(keys_text, std::move(maker));
  }
  const std::map<std::string, std::string>& makers() const { return makers_; }

  // Every enumeration emitted: its type name and the name of its list of
  // values, for the registry the front end checks its labels against.
  void add_enumeration(const std::string& name, const std::string& values) { enumerations_.emplace(name, values); }
  const std::map<std::string, std::string>& enumerations() const { return enumerations_; }

 private:
  std::set<std::string> seen_;
  std::vector<std::string> decls_;
  std::map<std::string, std::string> makers_;        // by the keys' JSON text
  std::map<std::string, std::string> enumerations_;  // by type name
};

std::string json_type_name(const JsonIn& v);
namespace record_detail {
// A list of the type: "T[]", or "(A | B)[]" for a type with spaces.
std::string ts_list(const std::string& inner);
}  // namespace record_detail

template <class T, class = void>
struct Codec;  // write / read / ts for one field type

template <>
struct Codec<int32_t> {
  static void write(Json& out, int32_t v) { out = v; }
  static std::optional<std::string> read(const JsonIn& in, int32_t& v);
  static std::string ts(TsEmitter&) { return "number"; }
};
template <>
struct Codec<int64_t> {
  static void write(Json& out, int64_t v) { out = v; }
  static std::optional<std::string> read(const JsonIn& in, int64_t& v);
  static std::string ts(TsEmitter&) { return "number"; }
};
template <>
struct Codec<double> {
  static void write(Json& out, double v) { out = v; }
  static std::optional<std::string> read(const JsonIn& in, double& v);
  static std::string ts(TsEmitter&) { return "number"; }
};
template <>
struct Codec<bool> {
  static void write(Json& out, bool v) { out = v; }
  static std::optional<std::string> read(const JsonIn& in, bool& v);
  static std::string ts(TsEmitter&) { return "boolean"; }
};
template <>
struct Codec<std::string> {
  static void write(Json& out, const std::string& v) { out = v; }
  static std::optional<std::string> read(const JsonIn& in, std::string& v);
  static std::string ts(TsEmitter&) { return "string"; }
};
// Any JSON value, kept as it came.
template <>
struct Codec<Json> {
  static void write(Json& out, const Json& v) { out = v; }
  static std::optional<std::string> read(const JsonIn& in, Json& v);
  static std::string ts(TsEmitter&) { return "unknown"; }
};
template <class T>
struct Codec<std::optional<T>> {
  static void write(Json& out, const std::optional<T>& v) {
    if (v)
      Codec<T>::write(out, *v);
    else
      out = nullptr;
  }
  static std::optional<std::string> read(const JsonIn& in, std::optional<T>& v) {
    if (in.is_null()) {
      v.reset();
      return std::nullopt;
    }
    T inner{};
    if (auto e = Codec<T>::read(in, inner)) return e;
    v = std::move(inner);
    return std::nullopt;
  }
  static std::string ts(TsEmitter& e) { return Codec<T>::ts(e) + " | null"; }
};
template <class T>
struct Codec<std::vector<T>> {
  static void write(Json& out, const std::vector<T>& v) {
    out = Json::array();
    for (const auto& x : v) {
      Json j;
      Codec<T>::write(j, x);
      out.push_back(std::move(j));
    }
  }
  static std::optional<std::string> read(const JsonIn& in, std::vector<T>& v) {
    if (!in.is_array()) return "invalid type: " + json_type_name(in) + ", expected a sequence";
    v.clear();
    v.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
      T x{};
      if (auto e = Codec<T>::read(in[i], x)) return e;
      v.push_back(std::move(x));
    }
    return std::nullopt;
  }
  static std::string ts(TsEmitter& e) { return record_detail::ts_list(Codec<T>::ts(e)); }
};
// A fixed number of values, read only from an array of exactly that length.
template <class T, size_t N>
struct Codec<std::array<T, N>> {
  static void write(Json& out, const std::array<T, N>& v) {
    out = Json::array();
    for (const auto& x : v) {
      Json j;
      Codec<T>::write(j, x);
      out.push_back(std::move(j));
    }
  }
  static std::optional<std::string> read(const JsonIn& in, std::array<T, N>& v) {
    const std::string expected = "an array of length " + std::to_string(N);
    if (!in.is_array()) return "invalid type: " + json_type_name(in) + ", expected " + expected;
    if (in.size() != N) return "invalid length " + std::to_string(in.size()) + ", expected " + expected;
    for (size_t i = 0; i < N; ++i) {
      if (auto e = Codec<T>::read(in[i], v[i])) return e;
    }
    return std::nullopt;
  }
  static std::string ts(TsEmitter& e) {
    std::string inner = Codec<T>::ts(e);
    std::string out = "[";
    for (size_t i = 0; i < N; ++i) out += (i > 0 ? ", " : "") + inner;
    return out + "]";
  }
};
// A map of text keys, written with the keys in ascending order.
template <class T>
struct Codec<std::map<std::string, T>> {
  static void write(Json& out, const std::map<std::string, T>& v) {
    out = Json::object();
    for (const auto& [k, x] : v) Codec<T>::write(out[k], x);
  }
  static std::optional<std::string> read(const JsonIn& in, std::map<std::string, T>& v) {
    if (!in.is_object()) return "invalid type: " + json_type_name(in) + ", expected a map";
    v.clear();
    for (auto it = in.begin(); it != in.end(); ++it) {
      T x{};
      if (auto e = Codec<T>::read(it.value(), x)) return e;
      v.emplace(it.key(), std::move(x));
    }
    return std::nullopt;
  }
  static std::string ts(TsEmitter& e) { return "Record<string, " + Codec<T>::ts(e) + ">"; }
};

template <class T>
Json to_json_value(const T& v) {
  Json j;
  Codec<T>::write(j, v);
  return j;
}
// Strict read; the error is the reader's description of the first problem.
template <class T>
std::optional<std::string> read_json_value(const JsonIn& in, T& out) {
  return Codec<T>::read(in, out);
}

namespace record_detail {

std::optional<std::string> read_field_from_object(const JsonIn& obj, std::string_view key, bool optional_field,
                                                  const JsonIn*& value);
// out[key], made a member when absent: one body for every record's writer.
Json& member(Json& out, const char* key);
// Appends a member whose key the object does not hold yet.
void add_member(Json::object_t& members, const char* key, Json&& value);
// The record's keys as a JSON array of texts.
std::string keys_json(std::initializer_list<const char*> keys);
// `sep` (then ','), the key as JSON and ':', before a member's value.
void append_member_key(std::string& out, char& sep, const char* key);

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

// The reader's description of an array form that ends before a required field.
[[gnu::cold]] std::string missing_element_error(size_t size);

template <class T>
std::optional<std::string> read_field(const JsonIn& in, bool array_form, size_t index, std::string_view key, T& out) {
  const JsonIn* v = nullptr;
  if (array_form) {
    if (index < in.size())
      v = &in[index];
    else if (!is_optional<T>::value)
      return missing_element_error(in.size());
  } else if (auto e = read_field_from_object(in, key, is_optional<T>::value, v)) {
    return e;
  }
  if (!v) return std::nullopt;  // missing optional field
  return Codec<T>::read(*v, out);
}

// read_field for a field given by its address: one body per field type,
// and a record's reader is a table of these walked by read_record rather
// than a copy of each field's code.
template <class T>
std::optional<std::string> read_field_at(const JsonIn& in, bool array_form, size_t index, std::string_view key,
                                         void* out) {
  return read_field(in, array_form, index, key, *static_cast<T*>(out));
}
struct FieldReader {
  const char* key;
  std::optional<std::string> (*read)(const JsonIn& in, bool array_form, size_t index, std::string_view key, void* out);
};
struct RecordReader {
  const char* name;
  bool array_form;  // also read from an array holding one element per field
  const FieldReader* fields;
  void* const* addresses;  // of the fields of the record read into
  size_t count;
};
// The record from an object, or from an array where the record allows one;
// the first problem met is the answer.
std::optional<std::string> read_record(const JsonIn& in, const RecordReader& r);

template <class T>
struct is_vector : std::false_type {};
template <class T>
struct is_vector<std::vector<T>> : std::true_type {};
template <class C, class = void>
struct has_write_moved : std::false_type {};
template <class C>
struct has_write_moved<C, std::void_t<decltype(&C::write_moved)>> : std::true_type {};

// The value's JSON with its texts and lists moved in rather than copied; the
// same document as Codec<T>::write gives.
template <class T>
Json moved_json(T&& v) {
  using U = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<U, std::string>) {
    return Json(std::move(v));
  } else if constexpr (is_optional<U>::value) {
    return v ? moved_json(std::move(*v)) : Json(nullptr);
  } else if constexpr (is_vector<U>::value && !std::is_same_v<U, std::vector<bool>>) {
    Json list(Json::value_t::array);
    auto& items = list.get_ref<Json::array_t&>();
    items.reserve(v.size());
    for (auto& x : v) items.push_back(moved_json(std::move(x)));
    return list;
  } else if constexpr (has_write_moved<Codec<U>>::value) {
    return Codec<U>::write_moved(std::move(v));
  } else {
    Json j;
    Codec<U>::write(j, v);
    return j;
  }
}

// A record's writers, like its reader, are a table of one function per field
// type with the fields' addresses, walked by one function.
template <class T>
void write_field_at(Json& out, const void* field) {
  Codec<T>::write(out, *static_cast<const T*>(field));
}
template <class T>
Json moved_field_at(void* field) {
  return moved_json(std::move(*static_cast<T*>(field)));
}
struct FieldWriter {
  const char* key;
  void (*write)(Json& out, const void* field);
};
struct FieldMover {
  const char* key;
  Json (*moved)(void* field);
};
// The object of the fields in order.
void write_record(Json& out, const FieldWriter* fields, const void* const* addresses, size_t count);
// The same with the fields' texts and lists moved in.
Json write_record_moved(const FieldMover* fields, void* const* addresses, size_t count);

// One field of a record for its TypeScript type. Every record's type is
// written by ts_interface from a static table of these, so a record adds a
// table rather than a walk of its own.
struct TsField {
  const char* key;
  bool optional;  // may be left out as well as sent as null
  std::string (*ts)(TsEmitter& e);
};
struct TsRecord {
  const char* name;
  const TsField* fields;
  size_t count;
  // A field's line of documentation, or nullptr; the function may be null.
  const char* (*docs)(std::string_view key) = nullptr;
  const char* type_doc = nullptr;  // the line above the interface, if any
  // The record's keys as JSON: when given, an answers' record also adds its
  // maker (see TsEmitter::answers).
  const std::string& (*keys_text)() = nullptr;
};
// Declares the record's interface once (its fields' own types first, as
// they are met) and returns its name.
std::string ts_interface(TsEmitter& e, const TsRecord& r);

// ---- the text path: a record straight to the JSON text the drivers send ----

}  // namespace record_detail

// How an answer's text is written. `Objects` is every record as its JSON
// object. `Rows`, which the page asks for, writes a non-empty list of records
// as {"~k":[its keys],"~r":[[values in key order], ...]}: the keys of a large
// BoQ's items are more than half of its bytes, and the page's time to take
// in an answer grows with its bytes. So that no object of the answer's own can read as such
// a list, an object key starting with '~' (a map's, or a document's) is
// written with one more '~' in front.
enum class TextForm : uint8_t { Objects, Rows };

namespace record_detail {

template <class C, class = void>
struct has_write_text : std::false_type {};
template <class C>
struct has_write_text<C, std::void_t<decltype(&C::write_text)>> : std::true_type {};
template <class C, class = void>
struct has_write_row_text : std::false_type {};
template <class C>
struct has_write_row_text<C, std::void_t<decltype(&C::write_row_text)>> : std::true_type {};
template <class T>
struct is_text_map : std::false_type {};
template <class T>
struct is_text_map<std::map<std::string, T>> : std::true_type {};

// A text as a JSON string, written as dump(-1, ' ', false, replace) writes it:
// bytes that are not UTF-8 become U+FFFD.
void append_json_string(std::string& out, std::string_view s);
void append_json_integer(std::string& out, int64_t v);
// Anything without a text writer of its own goes through its document.
void append_json_document(std::string& out, const Json& j);
// The same in the given form: in rows form with its '~' keys escaped.
void append_json_document(std::string& out, const Json& j, TextForm form);
// A map's or a document's key as written in the given form.
void append_json_key(std::string& out, std::string_view key, TextForm form);

}  // namespace record_detail

// Appends the value's JSON text: the same bytes as
// to_json_value(v).dump(-1, ' ', false, Json::error_handler_t::replace),
// without building the document.
template <class T>
void write_json_text(std::string& out, const T& v, TextForm form = TextForm::Objects) {
  using U = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<U, std::string>) {
    record_detail::append_json_string(out, v);
  } else if constexpr (std::is_same_v<U, bool>) {
    out += v ? "true" : "false";
  } else if constexpr (std::is_same_v<U, int32_t> || std::is_same_v<U, int64_t>) {
    record_detail::append_json_integer(out, v);
  } else if constexpr (record_detail::is_optional<U>::value) {
    if (v)
      write_json_text(out, *v, form);
    else
      out += "null";
  } else if constexpr (record_detail::is_vector<U>::value && !std::is_same_v<U, std::vector<bool>>) {
    using Item = typename U::value_type;
    if constexpr (record_detail::has_write_row_text<Codec<Item>>::value) {
      if (form == TextForm::Rows && !v.empty()) {
        out += R"({"~k":)";
        out += Codec<Item>::keys_text();
        out += R"(,"~r":[)";
        bool first = true;
        for (const auto& x : v) {
          if (!first) out += ',';
          first = false;
          Codec<Item>::write_row_text(out, x, form);
        }
        out += "]}";
        return;
      }
    }
    out += '[';
    bool first = true;
    for (const auto& x : v) {
      if (!first) out += ',';
      first = false;
      write_json_text(out, x, form);
    }
    out += ']';
  } else if constexpr (record_detail::is_text_map<U>::value) {
    out += '{';
    bool first = true;
    for (const auto& [k, x] : v) {
      if (!first) out += ',';
      first = false;
      record_detail::append_json_key(out, k, form);
      out += ':';
      write_json_text(out, x, form);
    }
    out += '}';
  } else if constexpr (record_detail::has_write_text<Codec<U>>::value) {
    Codec<U>::write_text(out, v, form);
  } else {
    Json j;
    Codec<U>::write(j, v);
    record_detail::append_json_document(out, j, form);
  }
}

// Not inlined: commands that answer the same type share one body.
template <class T>
[[gnu::noinline]] std::string to_json_text(const T& v, TextForm form = TextForm::Objects) {
  // Reserved at the largest text of this type so far: a large answer grows
  // without repeated doubling, each step of which touches fresh pages.
  static std::atomic<size_t> largest{0};
  std::string out;
  out.reserve(largest.load(std::memory_order_relaxed));
  write_json_text(out, v, form);
  if (out.size() > largest.load(std::memory_order_relaxed)) largest.store(out.size(), std::memory_order_relaxed);
  return out;
}

// A value given up for its answer: large views are written without copying
// their texts. The document equals to_json_value's.
template <class T>
Json to_json_moved(T&& v) {
  static_assert(!std::is_lvalue_reference_v<T>, "to_json_moved takes the value by move");
  return record_detail::moved_json(std::move(v));
}

}  // namespace corvane

#define CVZ_REC_MEMBER(type, name, key, ...) type name{};
#define CVZ_REC_COUNT(type, name, key, ...) +1
#define CVZ_REC_WRITE(type, name, key, ...) \
  ::corvane::Codec<type>::write(::corvane::record_detail::member(out, key), v.name);
#define CVZ_REC_MOVE(type, name, key, ...) \
  ::corvane::record_detail::add_member(members, key, ::corvane::record_detail::moved_json(std::move(v.name)));
#define CVZ_REC_TEXT(type, name, key, ...)                    \
  ::corvane::record_detail::append_member_key(out, sep, key); \
  ::corvane::write_json_text(out, v.name, form);
#define CVZ_REC_ROW(type, name, key, ...) \
  out += sep;                             \
  sep = ',';                              \
  ::corvane::write_json_text(out, v.name, form);
#define CVZ_REC_KEY(type, name, key, ...) key,
#define CVZ_REC_READER(type, name, key, ...) \
  ::corvane::record_detail::FieldReader{key, &::corvane::record_detail::read_field_at<type>},
#define CVZ_REC_ADDRESS(type, name, key, ...) &v.name,
#define CVZ_REC_WRITER(type, name, key, ...) \
  ::corvane::record_detail::FieldWriter{key, &::corvane::record_detail::write_field_at<type>},
#define CVZ_REC_MOVER(type, name, key, ...) \
  ::corvane::record_detail::FieldMover{key, &::corvane::record_detail::moved_field_at<type>},
#define CVZ_REC_READ(type, name, key, ...) \
  if (auto e = ::corvane::record_detail::read_field(in, array_form, index++, key, v.name)) return e;
// One entry of a record's table of fields for its TypeScript type.
#define CVZ_REC_TS_FIELD(type, name, key, ...) \
  ::corvane::record_detail::TsField{key, false, &::corvane::Codec<type>::ts},

namespace corvane::record_detail {
inline const char* no_docs(std::string_view) { return nullptr; }
}  // namespace corvane::record_detail

namespace corvane {
// A record's fields one by one, each with its key and, for a text, its kind:
// each(record, visit) calls visit(key, field) or visit(key, field, rule).
// Given by CVZ_RECORD, and by CVZ_RECORD_FIELDS for a record whose codec is
// written by hand.
template <class T>
struct RecordFields;
}  // namespace corvane

#define CVZ_REC_VISIT(type, name, key, ...) visit(key, v.name __VA_OPT__(, ::corvane::text_rules::__VA_ARGS__));
// Use inside namespace corvane.
#define CVZ_RECORD_FIELDS(Name, FIELDS) \
  template <>                           \
  struct RecordFields<Name> {           \
    template <class R, class V>         \
    static void each(R& v, V&& visit) { \
      FIELDS(CVZ_REC_VISIT)             \
    }                                   \
  };
// A type whose codec is written by hand and that holds no text.
#define CVZ_NO_TEXTS(Name)       \
  template <>                    \
  struct RecordFields<Name> {    \
    template <class R, class V>  \
    static void each(R&, V&&) {} \
  };

// DOCS: a function (std::string_view key) -> const char* giving a field's
// description for the TypeScript type, or nullptr.
//
// The header declares the codec only: its functions are compiled once, in
// the one source file of the record's area that holds CVZ_RECORD_DEFINE, and
// not in every file that includes the record.
#define CVZ_RECORD_IMPL(Name, FIELDS, ALLOW_ARRAY, DOCS, TEXTS)                            \
  struct Name {                                                                            \
    FIELDS(CVZ_REC_MEMBER)                                                                 \
    bool operator==(const Name&) const = default;                                          \
  };                                                                                       \
  template <>                                                                              \
  struct Codec<Name> {                                                                     \
    static constexpr size_t kFieldCount = 0 FIELDS(CVZ_REC_COUNT);                         \
    static constexpr bool kArrayForm = (ALLOW_ARRAY);                                      \
    static const char* doc(std::string_view key) { return (DOCS)(key); }                   \
    static void write(::corvane::Json& out, const Name& v);                                \
    /* The same document as write, straight to its text. */                                \
    static void write_text(std::string& out, const Name& v, ::corvane::TextForm form);     \
    /* Its values in key order, for a list written as rows. */                             \
    static void write_row_text(std::string& out, const Name& v, ::corvane::TextForm form); \
    static const std::string& keys_text();                                                 \
    static ::corvane::Json write_moved(Name&& v);                                          \
    static std::optional<std::string> read(const ::corvane::JsonIn& in, Name& v);          \
    static std::string ts(::corvane::TsEmitter& e);                                        \
  };                                                                                       \
  TEXTS(Name, FIELDS)

// The codec's functions of a record declared with any of the CVZ_RECORD
// forms below, with the same FIELDS. Once per record, in its area's
// records.cpp (inside namespace corvane); a field added to FIELDS needs
// nothing here.
#define CVZ_RECORD_DEFINE(Name, FIELDS)                                                                         \
  void Codec<Name>::write(::corvane::Json& out, const Name& v) {                                                \
    static constexpr ::corvane::record_detail::FieldWriter kWriters[] = {FIELDS(CVZ_REC_WRITER){}};             \
    const void* const fields[] = {FIELDS(CVZ_REC_ADDRESS) nullptr};                                             \
    ::corvane::record_detail::write_record(out, kWriters, fields, kFieldCount);                                 \
  }                                                                                                             \
  void Codec<Name>::write_text(std::string& out, const Name& v, ::corvane::TextForm form) {                     \
    char sep = '{';                                                                                             \
    FIELDS(CVZ_REC_TEXT)                                                                                        \
    if (sep == '{') out += '{';                                                                                 \
    out += '}';                                                                                                 \
  }                                                                                                             \
  void Codec<Name>::write_row_text(std::string& out, const Name& v, ::corvane::TextForm form) {                 \
    char sep = '[';                                                                                             \
    FIELDS(CVZ_REC_ROW)                                                                                         \
    if (sep == '[') out += '[';                                                                                 \
    out += ']';                                                                                                 \
  }                                                                                                             \
  const std::string& Codec<Name>::keys_text() {                                                                 \
    static const std::string keys = ::corvane::record_detail::keys_json({FIELDS(CVZ_REC_KEY)});                 \
    return keys;                                                                                                \
  }                                                                                                             \
  ::corvane::Json Codec<Name>::write_moved(Name&& v) {                                                          \
    static constexpr ::corvane::record_detail::FieldMover kMovers[] = {FIELDS(CVZ_REC_MOVER){}};                \
    void* const fields[] = {FIELDS(CVZ_REC_ADDRESS) nullptr};                                                   \
    return ::corvane::record_detail::write_record_moved(kMovers, fields, kFieldCount);                          \
  }                                                                                                             \
  std::optional<std::string> Codec<Name>::read(const ::corvane::JsonIn& in, Name& v) {                          \
    static constexpr ::corvane::record_detail::FieldReader kReaders[] = {FIELDS(CVZ_REC_READER){}};             \
    void* const fields[] = {FIELDS(CVZ_REC_ADDRESS) nullptr};                                                   \
    return ::corvane::record_detail::read_record(in, {#Name, kArrayForm, kReaders, fields, kFieldCount});       \
  }                                                                                                             \
  std::string Codec<Name>::ts(::corvane::TsEmitter& e) {                                                        \
    static constexpr ::corvane::record_detail::TsField kFields[] = {FIELDS(CVZ_REC_TS_FIELD){}};                \
    return ::corvane::record_detail::ts_interface(e, {#Name, kFields, kFieldCount, &doc, nullptr, &keys_text}); \
  }

#define CVZ_OWN_TEXTS(Name, FIELDS)

// Use inside namespace corvane.
#define CVZ_RECORD(Name, FIELDS) \
  CVZ_RECORD_IMPL(Name, FIELDS, false, ::corvane::record_detail::no_docs, CVZ_RECORD_FIELDS)
// Also read from an array holding exactly one element per field, in order.
#define CVZ_RECORD_ARRAY(Name, FIELDS) \
  CVZ_RECORD_IMPL(Name, FIELDS, true, ::corvane::record_detail::no_docs, CVZ_RECORD_FIELDS)
#define CVZ_RECORD_DOC(Name, FIELDS, DOCS) CVZ_RECORD_IMPL(Name, FIELDS, false, DOCS, CVZ_RECORD_FIELDS)
#define CVZ_RECORD_ARRAY_DOC(Name, FIELDS, DOCS) CVZ_RECORD_IMPL(Name, FIELDS, true, DOCS, CVZ_RECORD_FIELDS)
// A record whose texts' rules depend on its values: its RecordFields is
// written by hand beside it.
#define CVZ_RECORD_ARRAY_OWN_TEXTS(Name, FIELDS) \
  CVZ_RECORD_IMPL(Name, FIELDS, true, ::corvane::record_detail::no_docs, CVZ_OWN_TEXTS)
