// The kind of a text field, declared once with the field in its record, and
// the rule the kind gives: which control characters it may hold and how long
// it may be. The argument reader applies it to every text of every command,
// so a column is bounded the same way on every road that writes it.
//
//   F(std::string, ref, "ref", Id(60, "BOQ ID"))
//   F(std::string, description, "description", Note)
//
// Kinds: an identifier or a name (Id, Name, Number, Date: one line, no
// control character, U+2028 and U+2029 included, counted after trimming as it
// is stored trimmed); a line stored as sent (AsSent, its edges looked at
// too); a description or a note (Note: line breaks and tabs allowed); a path
// (Path: no control character, the system's length; a NUL refused as "The
// path contains a NUL character.", the words of every road that takes a path); a secret (Secret: bounded,
// never looked into or quoted back); and a code of a list kept as text
// (Choose: a text outside the list is refused in the given words; ByBody:
// its command refuses it in words of its own, in the order of its checks,
// and the reader holds it to a line's rule only; a code the record keeps as
// given takes a line's kind, Id). A member its command does not use (a
// figure the record carries back, a read-only member) is Ignored: held to
// no rule, as nothing of it is stored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/error.h"

namespace corvane {

enum class TextKind : uint8_t { Line, AsSent, Note, Path, Secret, Choose, ByBody, Ignored };

struct TextRule {
  TextKind kind = TextKind::Line;
  uint32_t max = 0;             // characters
  const char* label = nullptr;  // the words naming the field; nullptr: made from its key
  // Choose: the refusal of a text outside the list. Required: a line past its
  // bound reads "{label} is required ({max} characters at most).", the words
  // of a required name.
  const char* words = nullptr;
  bool required = false;
};

namespace text_rules {

// A kind with its usual bound; called to give another bound or the field's label.
struct RuleMaker {
  TextRule rule;
  constexpr operator TextRule() const { return rule; }  // NOLINT: a bare kind is a rule
  constexpr TextRule operator()(uint32_t max, const char* label = nullptr) const {
    TextRule r = rule;
    r.max = max;
    r.label = label;
    return r;
  }
  constexpr TextRule operator()(const char* label) const {
    TextRule r = rule;
    r.label = label;
    return r;
  }
};

// The bound of a line that has none of its own.
inline constexpr uint32_t kLine = 200;
// The bound of a description or a note that has none of its own.
inline constexpr uint32_t kNote = 20000;
// The longest path the system takes (PATH_MAX).
inline constexpr uint32_t kPath = 4096;

inline constexpr RuleMaker Id{{TextKind::Line, kLine}};
inline constexpr RuleMaker Name{{TextKind::Line, kLine}};
// Decimal and date texts as typed, read by their commands.
inline constexpr RuleMaker Number{{TextKind::Line, 100}};
inline constexpr RuleMaker Date{{TextKind::Line, 100}};
inline constexpr RuleMaker AsSent{{TextKind::AsSent, kLine}};
inline constexpr RuleMaker Note{{TextKind::Note, kNote}};
inline constexpr RuleMaker Path{{TextKind::Path, kPath}};
inline constexpr RuleMaker Secret{{TextKind::Secret, 4096}};
inline constexpr RuleMaker ByBody{{TextKind::ByBody, kLine}};
inline constexpr RuleMaker Ignored{{TextKind::Ignored, 0}};

// A required name: one line whose bound is refused as "{label} is required
// ({max} characters at most).".
constexpr TextRule Required(uint32_t max, const char* label) { return {TextKind::Line, max, label, nullptr, true}; }
// A code of a list; a text outside it is refused in `words`.
constexpr TextRule Choose(const char* words) { return {TextKind::Choose, kLine, nullptr, words, false}; }

}  // namespace text_rules

// The label of a field made from its key: "projectName" -> "Project name";
// an empty key -> "A text".
std::string text_label(std::string_view key);

// The refusal of `text` by `rule`, as `invalid`: "{Label} contains a NUL
// character.", "{Label} contains a control character." or "{Label} is too
// long ({max} characters at most)."; the label is the rule's or made from
// `key`. A code of a list is judged by its reader, not here: only its
// control characters and length are. A cell typed into a grid counts its
// bound on the text as sent (`counted_as_sent`), blanks around it included.
std::optional<CommandError> text_refusal(std::string_view text, const TextRule& rule, std::string_view key,
                                         bool counted_as_sent = false);

// The refusal of a code outside its list.
CommandError code_refusal(const TextRule& rule, std::string_view key);

// A text from a file mended to its rule: the characters the kind allows
// none of taken out (NUL included), a line trimmed as it is stored, then cut
// to the bound. What was done is said, so the road can warn of it.
struct MendedText {
  std::string text;
  bool removed = false;  // control characters taken out
  bool cut = false;      // cut to the bound
};
MendedText mend_text(std::string_view text, const TextRule& rule);

}  // namespace corvane
