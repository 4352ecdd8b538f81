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

// The value of `key` in `obj`, or null when it is absent; the rejection when
// a required key is absent.
std::optional<std::string> find_arg(std::string_view command, const JsonIn& obj, std::string_view key, bool optional,
                                    const JsonIn*& value);
// The reader's description of a bad value, as the rejection of its key.
[[gnu::cold]] std::string arg_rejection(std::string_view key, std::string_view command, const std::string& problem);

template <class T>
std::optional<std::string> read_arg(std::string_view command, const JsonIn& obj, std::string_view key, T& out) {
  const JsonIn* value = nullptr;
  if (auto e = find_arg(command, obj, key, record_detail::is_optional<T>::value, value)) return e;
  if (!value) return std::nullopt;
  if (auto e = Codec<T>::read(*value, out)) return arg_rejection(key, command, *e);
  return std::nullopt;
}

// read_arg for a field given by its address: one body per field type, and
// an argument record's reader is a table of these walked by read_arg_fields
// rather than a copy of each field's code.
template <class T>
std::optional<std::string> read_arg_at(std::string_view command, const JsonIn& obj, std::string_view key, void* out) {
  return read_arg(command, obj, key, *static_cast<T*>(out));
}
struct ArgReader {
  const char* key;
  std::optional<std::string> (*read)(std::string_view command, const JsonIn& obj, std::string_view key, void* out);
};
// The fields in order; the first bad one is the rejection.
std::optional<std::string> read_arg_fields(std::string_view command, const JsonIn& obj, const ArgReader* fields,
                                           void* const* addresses, size_t count);

using record_detail::TsField;

constexpr const char* first_key(std::initializer_list<const char*> keys) { return *keys.begin(); }

template <class Body>
struct BodyTraits;
template <class R, class A>
struct BodyTraits<R (*)(CommandContext&, A)> {
  using Args = std::remove_cvref_t<A>;
  using Answer = R;
};

std::string null_ts(TsEmitter&);

template <class R>
struct AnswerTraits;
template <>
struct AnswerTraits<Status> {
  static constexpr std::string (*kTs)(TsEmitter&) = &null_ts;
  static Result<std::string> text(Status&& r, TextForm) {
    if (!r.ok()) return std::move(r).error();
    return std::string("null");
  }
};
template <class T>
struct AnswerTraits<Result<T>> {
  static constexpr std::string (*kTs)(TsEmitter&) = &Codec<T>::ts;
  static Result<std::string> text(Result<T>&& r, TextForm form) {
    if (!r.ok()) return std::move(r).error();
    return to_json_text(r.value(), form);
  }
};

// The arguments as the object a record reads (an empty one for null), or
// null with the rejection when they are neither; `first_key` is the
// record's first key, or null for a record of none.
const JsonIn* args_object(std::string_view command, const JsonIn& args, const char* first_key,
                          std::optional<std::string>& rejection);

template <class Args>
std::optional<std::string> read_args(std::string_view command, const JsonIn& args, std::any& out) {
  std::optional<std::string> rejection;
  const JsonIn* obj = args_object(command, args, ArgsCodec<Args>::kFirstKey, rejection);
  if (!obj) return rejection;
  Args& v = out.emplace<Args>();
  return ArgsCodec<Args>::read(command, *obj, v);
}

template <auto Body>
Result<std::string> run_body(CommandContext& ctx, std::any& args) {
  using Traits = BodyTraits<decltype(Body)>;
  auto& a = *std::any_cast<typename Traits::Args>(&args);
  return AnswerTraits<typename Traits::Answer>::text(Body(ctx, std::move(a)), ctx.form);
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
ArgSample args_sample(const SampleField* fields, size_t count);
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
          &ArgsCodec<Args>::ts,
          args_detail::AnswerTraits<typename Traits::Answer>::kTs,
          &args_detail::check_texts<Args>,
          &args_detail::sample_args<Args>};
}

// The argument record of a command that takes none.
struct NoArgs {};
template <>
struct ArgsCodec<NoArgs> {
  static constexpr const char* kFirstKey = nullptr;
  static std::vector<ArgKey> keys() { return {}; }
  static std::optional<std::string> read(std::string_view, const JsonIn&, NoArgs&) { return std::nullopt; }
  static std::string ts(TsEmitter&) { return "{}"; }
  static std::optional<CommandError> check_texts(const NoArgs&) { return std::nullopt; }
  static ArgSample sample() { return {Json::object(), {}, {}}; }
};

}  // namespace corvane

#define CVZ_ARG_KEY(type, name, key, ...) ::corvane::ArgKey{key, ::corvane::record_detail::is_optional<type>::value},
#define CVZ_ARG_KEY_TEXT(type, name, key, ...) key,
#define CVZ_ARG_READER(type, name, key, ...) \
  ::corvane::args_detail::ArgReader{key, &::corvane::args_detail::read_arg_at<type>},
#define CVZ_ARG_TS(type, name, key, ...) \
  ::corvane::args_detail::TsField{key, ::corvane::record_detail::is_optional<type>::value, &::corvane::Codec<type>::ts},
#define CVZ_ARG_SAMPLE(type, name, key, ...)                                                   \
  ::corvane::args_detail::SampleField{                                                         \
      key, ::corvane::args_detail::field_rule(__VA_OPT__(::corvane::text_rules::__VA_ARGS__)), \
      &::corvane::args_detail::sample_field<type>},

// Use inside namespace corvane.
#define CVZ_ARGS(Name, FIELDS)                                                                                      \
  struct Name {                                                                                                     \
    FIELDS(CVZ_REC_MEMBER)                                                                                          \
  };                                                                                                                \
  CVZ_RECORD_FIELDS(Name, FIELDS)                                                                                   \
  template <>                                                                                                       \
  struct ArgsCodec<Name> {                                                                                          \
    static constexpr const char* kFirstKey = ::corvane::args_detail::first_key({FIELDS(CVZ_ARG_KEY_TEXT) nullptr}); \
    static std::vector<::corvane::ArgKey> keys() { return {FIELDS(CVZ_ARG_KEY)}; }                                  \
    static std::optional<std::string> read(std::string_view command, const ::corvane::JsonIn& obj, Name& v) {       \
      static constexpr ::corvane::args_detail::ArgReader kReaders[] = {FIELDS(CVZ_ARG_READER){}};                   \
      void* const fields[] = {FIELDS(CVZ_REC_ADDRESS) nullptr};                                                     \
      return ::corvane::args_detail::read_arg_fields(command, obj, kReaders, fields, std::size(kReaders) - 1);      \
    }                                                                                                               \
    static std::optional<::corvane::CommandError> check_texts(const Name& v) {                                      \
      return ::corvane::record_text_refusal(v);                                                                     \
    }                                                                                                               \
    static ::corvane::ArgSample sample() {                                                                          \
      static constexpr ::corvane::args_detail::SampleField kFields[] = {FIELDS(CVZ_ARG_SAMPLE){}};                  \
      return ::corvane::args_detail::args_sample(kFields, std::size(kFields) - 1);                                  \
    }                                                                                                               \
    static std::string ts(::corvane::TsEmitter& e) {                                                                \
      static constexpr ::corvane::record_detail::TsField kFields[] = {FIELDS(CVZ_ARG_TS){}};                        \
      return ::corvane::record_detail::ts_interface(e, {#Name, kFields, std::size(kFields) - 1});                   \
    }                                                                                                               \
  };
