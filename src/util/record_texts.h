// Walks the texts of a record read from a caller, field by field, each with
// the kind its record declares (util/text_rule.h): nested records, lists,
// optional values and maps included. One walk checks a record against the
// rules; another makes a sample of it that every reader takes and lists
// where each text and code sits in it, for the table test of the reader.
//
// A text field without a kind fails to compile here, in the first command
// that reads its record: no road can store a text no rule looked at.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "util/enum_codec.h"
#include "util/record.h"
#include "util/text_rule.h"

namespace corvane {

// One text or code of a sample argument record.
struct ArgText {
  std::string pointer;  // JSON pointer to it in the sample
  std::string key;      // the key of its field
  // The field's rule; for a code read by the enumeration's own reader, the
  // kind is Choose without words.
  TextRule rule;
  std::vector<std::string> codes;  // the list of a code; empty for a text
};

// One whole-number field of a sample argument record, or a list of them:
// where the table test of ids finds the fields that name a row.
struct ArgNumber {
  std::string pointer;
  std::string key;
  bool list = false;
};

struct ArgSample {
  Json args;
  std::vector<ArgText> texts;
  std::vector<ArgNumber> numbers;
};

namespace record_texts {

template <class T>
struct is_code_text : std::false_type {};
template <class E>
struct is_code_text<CodeText<E>> : std::true_type {
  using Enum = E;
};
template <class T>
struct is_pair : std::false_type {};
template <class A, class B>
struct is_pair<std::pair<A, B>> : std::true_type {};
template <class T>
struct is_array : std::false_type {};
template <class T, size_t N>
struct is_array<std::array<T, N>> : std::true_type {};
template <class T>
struct is_text_map : std::false_type {};
template <class T>
struct is_text_map<std::map<std::string, T>> : std::true_type {};
template <class T, class = void>
struct has_fields : std::false_type {};
template <class T>
struct has_fields<T, std::void_t<decltype(sizeof(RecordFields<T>))>> : std::true_type {};
template <class E, class = void>
struct has_texts : std::false_type {};
template <class E>
struct has_texts<E, std::void_t<decltype(EnumTexts<E>::kTexts)>> : std::true_type {};

// Whether a value of the type is a text, or texts, that need a kind.
template <class T>
constexpr bool holds_text() {
  using U = std::remove_cv_t<T>;
  if constexpr (std::is_same_v<U, std::string> || is_code_text<U>::value)
    return true;
  else if constexpr (record_detail::is_optional<U>::value || record_detail::is_vector<U>::value || is_array<U>::value)
    return holds_text<typename U::value_type>();
  else if constexpr (is_text_map<U>::value)
    return holds_text<typename U::mapped_type>();
  else if constexpr (is_pair<U>::value)
    return holds_text<typename U::first_type>() || holds_text<typename U::second_type>();
  else
    return false;
}

// The keys of a map are texts the caller sent, one line each, named by the map.
inline constexpr TextRule kMapKey = text_rules::Id;

template <class W, class T>
void walk_field(W& w, std::string_view key, T& v);
template <class W, class T>
void walk_field(W& w, std::string_view key, T& v, const TextRule& rule);

template <class W, class T>
void walk(W& w, std::string_view key, T& v, const TextRule* rule) {
  using U = std::remove_cv_t<T>;
  if (w.done()) return;
  if constexpr (std::is_same_v<U, std::string>) {
    w.text(key, v, *rule);
  } else if constexpr (is_code_text<U>::value) {
    w.template code<typename is_code_text<U>::Enum>(key, v, *rule);
  } else if constexpr (std::is_enum_v<U>) {
    w.template choice<U>(key);
  } else if constexpr (std::is_arithmetic_v<U>) {
    if constexpr (std::is_same_v<U, int32_t>) w.number(key, false);
  } else if constexpr (record_detail::is_optional<U>::value) {
    if constexpr (W::kSample) v.emplace();
    if (v) walk(w, key, *v, rule);
  } else if constexpr (record_detail::is_vector<U>::value || is_array<U>::value) {
    if constexpr (std::is_same_v<typename U::value_type, int32_t>) {
      w.number(key, true);
    } else if constexpr (!std::is_arithmetic_v<typename U::value_type>) {
      if constexpr (W::kSample && record_detail::is_vector<U>::value) v.resize(1);
      for (size_t i = 0; i < v.size() && !w.done(); ++i) {
        w.enter(std::to_string(i));
        walk(w, key, v[i], rule);
        w.leave();
      }
    }
  } else if constexpr (is_text_map<U>::value) {
    if constexpr (W::kSample) v.emplace("k", typename U::mapped_type{});
    for (auto& [k, x] : v) {
      if (w.done()) return;
      w.map_key(key, k, kMapKey);
      w.enter(k);
      walk(w, key, x, rule);
      w.leave();
    }
  } else if constexpr (is_pair<U>::value) {
    w.enter("0");
    walk(w, key, v.first, rule);
    w.leave();
    w.enter("1");
    walk(w, key, v.second, rule);
    w.leave();
  } else if constexpr (has_fields<U>::value) {
    RecordFields<U>::each(
        v, [&w](std::string_view k, auto& field, auto... field_rule) { walk_field(w, k, field, field_rule...); });
  } else {
    static_assert(sizeof(U) == 0,
                  "the record's codec is written by hand: give its texts their kinds with "
                  "CVZ_RECORD_FIELDS, or CVZ_NO_TEXTS when it holds none");
  }
}

template <class W, class T>
void walk_field(W& w, std::string_view key, T& v) {
  static_assert(!holds_text<T>(),
                "a text field of a record a command reads names its kind last: Id, Name, Note, Path, …");
  // A key empty of its own is the value itself (a code sent as plain text).
  if (!key.empty()) w.enter(key);
  walk(w, key, v, nullptr);
  if (!key.empty()) w.leave();
}

template <class W, class T>
void walk_field(W& w, std::string_view key, T& v, const TextRule& rule) {
  static_assert(holds_text<T>(), "only a text field names a kind");
  if (!key.empty()) w.enter(key);
  walk(w, key, v, &rule);
  if (!key.empty()) w.leave();
}

// The first text that breaks its rule.
struct CheckWalk {
  static constexpr bool kSample = false;
  std::optional<CommandError> refusal;
  bool done() const { return refusal.has_value(); }
  void enter(std::string_view) {}
  void leave() {}
  void text(std::string_view key, const std::string& v, const TextRule& rule) { refusal = text_refusal(v, rule, key); }
  void map_key(std::string_view key, const std::string& k, const TextRule& rule) {
    refusal = text_refusal(k, rule, key);
  }
  template <class E>
  void code(std::string_view key, const CodeText<E>& v, const TextRule& rule) {
    if (rule.kind == TextKind::Ignored) return;
    if (rule.kind == TextKind::Choose) {
      if (!enum_from_text<E>(v)) refusal = code_refusal(rule, key);
    } else {
      refusal = text_refusal(v, rule, key);
    }
  }
  template <class E>
  void choice(std::string_view) {}
  void number(std::string_view, bool) {}
};

// A sample record and the place of each of its texts and codes.
struct SampleWalk {
  static constexpr bool kSample = true;
  std::vector<std::string> path;
  std::vector<ArgText> texts;
  std::vector<ArgNumber> numbers;
  bool done() const { return false; }
  void enter(std::string_view segment) { path.emplace_back(segment); }
  void leave() { path.pop_back(); }
  std::string pointer() const {
    std::string out;
    for (const auto& p : path) out += "/" + p;
    return out;
  }
  void text(std::string_view key, std::string&, const TextRule& rule) {
    texts.push_back({pointer(), std::string(key), rule, {}});
  }
  void map_key(std::string_view, const std::string&, const TextRule&) {}
  template <class E>
  static std::vector<std::string> list() {
    std::vector<std::string> out;
    if constexpr (has_texts<E>::value)
      for (auto t : EnumTexts<E>::kTexts) out.emplace_back(t);
    return out;
  }
  template <class E>
  void code(std::string_view key, CodeText<E>& v, const TextRule& rule) {
    v = CodeText<E>(std::string(EnumTexts<E>::kTexts[0]));
    texts.push_back({pointer(), std::string(key), rule, list<E>()});
  }
  template <class E>
  void choice(std::string_view key) {
    texts.push_back({pointer(), std::string(key), {TextKind::Choose, 0}, list<E>()});
  }
  void number(std::string_view key, bool is_list) { numbers.push_back({pointer(), std::string(key), is_list}); }
};

}  // namespace record_texts

// The first text of the record that breaks its field's rule, as the refusal.
template <class R>
std::optional<CommandError> record_text_refusal(const R& v) {
  record_texts::CheckWalk w;
  record_texts::walk(w, "", v, nullptr);
  return w.refusal;
}

}  // namespace corvane
