// Enumerations the front end sees, declared once as a list of values and
// their wire texts. The declaration gives the C++ enum, the list of its
// values, the text of a value, the value of a text, the JSON writer and
// strict reader, and for the front end a TypeScript union type with a
// constant array of the texts in declaration order:
//
//   #define APPLICATION_STATUS_VALUES(V) V(Draft, "draft") V(Submitted, "submitted")
//   CVZ_ENUM(ApplicationStatus, APPLICATION_STATUS_VALUES)
//
// gives `enum class ApplicationStatus { Draft, Submitted }`,
// `enum_text(ApplicationStatus::Draft) == "draft"`,
// `enum_from_text<ApplicationStatus>("draft")`, and in TypeScript
// `export type ApplicationStatus = "draft" | "submitted";` and
// `export const APPLICATION_STATUS_VALUES: readonly ApplicationStatus[] = [...]`.
//
// A code whose wrong text gets a refusal of its own travels as CodeText<E>:
// read as any text, so the body can refuse it in its own words, while the
// front end still sees the enumeration's type.
#pragma once

#include <array>
#include <cctype>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "util/record.h"
#include "util/text.h"

namespace corvane {

template <class E>
struct EnumTexts;  // specialised by CVZ_ENUM: kValues, kTexts, kName

template <class E>
constexpr std::string_view enum_text(E value) {
  return EnumTexts<E>::kTexts[static_cast<std::size_t>(value)];
}

template <class E>
constexpr std::optional<E> enum_from_text(std::string_view text) {
  for (std::size_t i = 0; i < EnumTexts<E>::kTexts.size(); ++i)
    if (EnumTexts<E>::kTexts[i] == text) return EnumTexts<E>::kValues[i];
  return std::nullopt;
}

template <class E>
struct EnumLabels;  // specialised by CVZ_ENUM_LABELS: kLabels

template <class E>
constexpr std::string_view enum_label(E value) {
  return EnumLabels<E>::kLabels[static_cast<std::size_t>(value)];
}

// The label of a code kept as text; a text outside the enumeration (from an
// older file) is shown as it stands.
template <class E>
constexpr std::string_view code_label(std::string_view code) {
  const auto value = enum_from_text<E>(code);
  return value ? enum_label(*value) : code;
}

namespace enum_detail {

// "`a` or `b`" for two values, "one of `a`, `b`, `c`" for more.
std::string expected_list(const std::string_view* texts, std::size_t count);

// The place of the text `in` holds among the enumeration's texts, or the
// reader's description of why it holds none. One body for every enumeration.
std::optional<std::string> read_enum_index(const JsonIn& in, const std::string_view* texts, std::size_t count,
                                           std::size_t& index);

// The TypeScript union of the texts and the constant list of them, declared
// once under `name`, with an optional line of documentation; the list joins
// the registry of every enumeration the front end sees.
std::string declare_enum(TsEmitter& e, std::string_view name, const std::string_view* texts, std::size_t count,
                         const char* doc);

inline std::string upper_snake(std::string_view camel) {
  std::string out;
  for (std::size_t i = 0; i < camel.size(); ++i) {
    const char c = camel[i];
    if (i > 0 && std::isupper(static_cast<unsigned char>(c))) out += '_';
    out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return out;
}

}  // namespace enum_detail

template <class E>
struct EnumCodec {
  static void write(Json& out, E value) { out = std::string(enum_text(value)); }
  static void write_text(std::string& out, E value, TextForm) {
    record_detail::append_json_string(out, enum_text(value));
  }
  static std::optional<std::string> read(const JsonIn& in, E& value) {
    std::size_t index = 0;
    if (auto e = enum_detail::read_enum_index(in, EnumTexts<E>::kTexts.data(), EnumTexts<E>::kCount, index)) return e;
    value = EnumTexts<E>::kValues[index];
    return std::nullopt;
  }
  static std::string ts(TsEmitter& e) { return declare(e, nullptr); }
  // The union and the list, once, with an optional line of documentation.
  static std::string declare(TsEmitter& e, const char* doc) {
    return enum_detail::declare_enum(e, EnumTexts<E>::kName, EnumTexts<E>::kTexts.data(), EnumTexts<E>::kCount, doc);
  }
};

// A code kept as the text that came. Reading takes any text, so a word
// outside the enumeration reaches the body, which reads it with value() (or
// enum_from_text) and refuses it in its own words; the text is written back
// unchanged. The front end sees the enumeration's type.
template <class E>
struct CodeText : std::string {
  using std::string::string;
  CodeText() = default;
  CodeText(std::string text) : std::string(std::move(text)) {}
  CodeText(E value) : std::string(enum_text(value)) {}
  std::optional<E> value() const { return enum_from_text<E>(*this); }
};

template <class E>
struct Codec<CodeText<E>> {
  static void write(Json& out, const CodeText<E>& v) { out = static_cast<const std::string&>(v); }
  static void write_text(std::string& out, const CodeText<E>& v, TextForm) {
    record_detail::append_json_string(out, v);
  }
  static Json write_moved(CodeText<E>&& v) { return Json(std::move(static_cast<std::string&>(v))); }
  static std::optional<std::string> read(const JsonIn& in, CodeText<E>& v) { return Codec<std::string>::read(in, v); }
  static std::string ts(TsEmitter& e) { return Codec<E>::ts(e); }
};

}  // namespace corvane

#define CVZ_ENUM_MEMBER(value, text) value,
#define CVZ_ENUM_TEXT(value, text) text,
#define CVZ_ENUM_COUNT(value, text) +1

// The enum and its texts without a codec, for an enumeration whose reader
// keeps older forms of its own (a codec derived from EnumCodec). Use inside
// namespace corvane.
#define CVZ_ENUM_TEXTS(Name, VALUES)                                                        \
  enum class Name { VALUES(CVZ_ENUM_MEMBER) };                                              \
  template <>                                                                               \
  struct EnumTexts<Name> {                                                                  \
    static constexpr std::size_t kCount = 0 VALUES(CVZ_ENUM_COUNT);                         \
    static constexpr std::string_view kName = #Name;                                        \
    static constexpr std::array<std::string_view, kCount> kTexts = {VALUES(CVZ_ENUM_TEXT)}; \
    static constexpr std::array<Name, kCount> kValues = [] {                                \
      std::array<Name, kCount> values{};                                                    \
      for (std::size_t i = 0; i < kCount; ++i) values[i] = static_cast<Name>(i);            \
      return values;                                                                        \
    }();                                                                                    \
  };

// The words a person reads for each value, in declaration order, declared
// once beside the enumeration for whatever the back end prints (reports,
// workbooks); the front end keeps its own tables in lib/labels.ts. Use
// inside namespace corvane, after the enumeration:
//
//   CVZ_ENUM_LABELS(ApplicationStatus, "Draft", "Submitted", "Certified", "Paid")
#define CVZ_ENUM_LABELS(Name, ...)                                                                      \
  template <>                                                                                           \
  struct EnumLabels<Name> {                                                                             \
    static constexpr std::array<std::string_view, EnumTexts<Name>::kCount> kLabels = {__VA_ARGS__};     \
  };                                                                                                    \
  static_assert(std::initializer_list<std::string_view>{__VA_ARGS__}.size() == EnumTexts<Name>::kCount, \
                "one label for each value of " #Name);

// Use inside namespace corvane.
#define CVZ_ENUM(Name, VALUES) \
  CVZ_ENUM_TEXTS(Name, VALUES) \
  template <>                  \
  struct Codec<Name> : EnumCodec<Name> {};
