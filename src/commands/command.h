// How an area writes its commands: an argument record declared once with
// CVZ_ARGS, a body that takes the record, and a row that names the command.
//
//   #define LOAD_BOQ_ARGS(F) F(int32_t, project_id, "projectId") F(std::string, note, "note", Note)
//   CVZ_ARGS(LoadBoqArgs, LOAD_BOQ_ARGS)
//
//   Result<BoqView> cmd_load_boq(CommandContext& ctx, const LoadBoqArgs& a) {...}
//
//   t.push_back(command<&cmd_load_boq>("load_boq", Gate::Session, "The project's bills, items and totals."));
//
// The record gives the strict reader (keys in declaration order, the first
// bad one is the rejection), the rule of each text by its kind (last in its
// field, util/text_rule.h), the keys the table lists and the TypeScript
// argument type; the body's return type gives the result type. A body that
// returns Status answers null.
#pragma once

#include <algorithm>
#include <any>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "commands/command_table.h"

namespace corvane {

template <class T>
struct ArgsCodec;  // specialised by CVZ_ARGS

namespace args_detail {

std::string rejection_prefix(std::string_view key, std::string_view command);

template <class T>
std::optional<std::string> read_arg(std::string_view command, const JsonIn& obj, std::string_view key, T& out) {
  auto it = obj.find(std::string(key));
  if (it == obj.end()) {
    if (record_detail::is_optional<T>::value) return std::nullopt;
    return rejection_prefix(key, command) + "command " + std::string(command) + " missing required key " +
           std::string(key);
  }
  if (auto e = Codec<T>::read(*it, out)) return rejection_prefix(key, command) + *e;
  return std::nullopt;
}

// One field of an argument record for its TypeScript type. The type is
// written by one function for every record (command_table.cpp), so each
// command adds a table rather than code of its own.
struct TsField {
  const char* key;
  bool optional;  // may be left out as well as sent as null
  std::string (*ts)(TsEmitter& e);
};
std::string args_interface(TsEmitter& e, const char* name, std::initializer_list<TsField> fields);

template <class Body>
struct BodyTraits;
template <class R, class A>
struct BodyTraits<R (*)(CommandContext&, A)> {
  using Args = std::remove_cvref_t<A>;
  using Answer = R;
};

template <class R>
struct AnswerTraits;
template <>
struct AnswerTraits<Status> {
  static std::string ts(TsEmitter&) { return "null"; }
  static Result<std::string> text(Status&& r, TextForm) {
    if (!r.ok()) return std::move(r).error();
    return std::string("null");
  }
};
template <class T>
struct AnswerTraits<Result<T>> {
  static std::string ts(TsEmitter& e) { return Codec<T>::ts(e); }
  static Result<std::string> text(Result<T>&& r, TextForm form) {
    if (!r.ok()) return std::move(r).error();
    return to_json_text(r.value(), form);
  }
};

template <class Args>
std::optional<std::string> read_args(std::string_view command, const JsonIn& args, std::any& out) {
  static const JsonIn empty = JsonIn::object();
  static const std::vector<ArgKey> keys = ArgsCodec<Args>::keys();
  if (!args.is_object() && !args.is_null() && !keys.empty()) {
    return rejection_prefix(keys.front().key, command) + "invalid type: " + json_type_name(args) + ", expected a map";
  }
  Args& v = out.emplace<Args>();
  return ArgsCodec<Args>::read(command, args.is_object() ? args : empty, v);
}

template <auto Body>
Result<std::string> run_body(CommandContext& ctx, std::any& args) {
  using Traits = BodyTraits<decltype(Body)>;
  auto& a = *std::any_cast<typename Traits::Args>(&args);
  return AnswerTraits<typename Traits::Answer>::text(Body(ctx, std::move(a)), ctx.form);
}

template <class Args>
std::string args_ts(TsEmitter& e) {
  return ArgsCodec<Args>::ts(e);
}

template <class Args>
std::optional<CommandError> check_texts(const std::any& args) {
  return ArgsCodec<Args>::check_texts(*std::any_cast<Args>(&args));
}

template <class Args>
ArgSample sample_args() {
  return ArgsCodec<Args>::sample();
}

// One field of an argument record for its sample (the table test of the
// reader). As with the TypeScript type, one function makes the sample of
// every record from its table, and the code of each field type is shared by
// every command whose record holds one: a command adds a table, not a walk
// of its own.
struct SampleField {
  const char* key;
  std::optional<TextRule> rule;  // a text's kind
  void (*sample)(record_texts::SampleWalk& w, std::string_view key, const TextRule* rule, Json& out);
};
ArgSample args_sample(std::initializer_list<SampleField> fields);
constexpr std::optional<TextRule> field_rule() { return std::nullopt; }
constexpr std::optional<TextRule> field_rule(TextRule rule) { return rule; }

template <class T>
void sample_field(record_texts::SampleWalk& w, std::string_view key, const TextRule* rule, Json& out) {
  T v{};
  record_texts::walk(w, key, v, rule);
  Codec<T>::write(out, v);
}

}  // namespace args_detail

// A built command: its row and its body.
template <auto Body>
CommandSpec command(std::string_view name, Gate gate, std::string_view doc, Mode mode = Mode::Sync) {
  using Traits = args_detail::BodyTraits<decltype(Body)>;
  using Args = typename Traits::Args;
  return {name,
          ArgsCodec<Args>::keys(),
          gate,
          mode,
          doc,
          &args_detail::read_args<Args>,
          &args_detail::run_body<Body>,
          &args_detail::args_ts<Args>,
          &args_detail::AnswerTraits<typename Traits::Answer>::ts,
          &args_detail::check_texts<Args>,
          &args_detail::sample_args<Args>};
}

// The argument record of a command that takes none.
struct NoArgs {};
template <>
struct ArgsCodec<NoArgs> {
  static std::vector<ArgKey> keys() { return {}; }
  static std::optional<std::string> read(std::string_view, const JsonIn&, NoArgs&) { return std::nullopt; }
  static std::string ts(TsEmitter&) { return "{}"; }
  static std::optional<CommandError> check_texts(const NoArgs&) { return std::nullopt; }
  static ArgSample sample() { return {Json::object(), {}}; }
};

}  // namespace corvane

#define CVZ_ARG_KEY(type, name, key, ...) ::corvane::ArgKey{key, ::corvane::record_detail::is_optional<type>::value},
#define CVZ_ARG_READ(type, name, key, ...) \
  if (auto e = ::corvane::args_detail::read_arg(command, obj, key, v.name)) return e;
#define CVZ_ARG_TS(type, name, key, ...) \
  ::corvane::args_detail::TsField{key, ::corvane::record_detail::is_optional<type>::value, &::corvane::Codec<type>::ts},
#define CVZ_ARG_SAMPLE(type, name, key, ...)                                                   \
  ::corvane::args_detail::SampleField{                                                         \
      key, ::corvane::args_detail::field_rule(__VA_OPT__(::corvane::text_rules::__VA_ARGS__)), \
      &::corvane::args_detail::sample_field<type>},

// Use inside namespace corvane.
#define CVZ_ARGS(Name, FIELDS)                                                                                     \
  struct Name {                                                                                                    \
    FIELDS(CVZ_REC_MEMBER)                                                                                         \
  };                                                                                                               \
  CVZ_RECORD_FIELDS(Name, FIELDS)                                                                                  \
  template <>                                                                                                      \
  struct ArgsCodec<Name> {                                                                                         \
    static std::vector<::corvane::ArgKey> keys() { return {FIELDS(CVZ_ARG_KEY)}; }                                 \
    static std::optional<std::string> read(std::string_view command, const ::corvane::JsonIn& obj, Name& v) {      \
      FIELDS(CVZ_ARG_READ)                                                                                         \
      return std::nullopt;                                                                                         \
    }                                                                                                              \
    static std::optional<::corvane::CommandError> check_texts(const Name& v) {                                     \
      return ::corvane::record_text_refusal(v);                                                                    \
    }                                                                                                              \
    static ::corvane::ArgSample sample() { return ::corvane::args_detail::args_sample({FIELDS(CVZ_ARG_SAMPLE)}); } \
    static std::string ts(::corvane::TsEmitter& e) {                                                               \
      return ::corvane::args_detail::args_interface(e, #Name, {FIELDS(CVZ_ARG_TS)});                               \
    }                                                                                                              \
  };
