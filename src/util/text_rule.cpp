#include "util/text_rule.h"

#include "util/text.h"

#include <algorithm>

namespace corvane {

namespace {

// Whether the text holds a character that breaks a line or controls a
// terminal: C0, DEL, C1, and the line and paragraph separators U+2028 and
// U+2029. A note may hold line feeds, carriage returns and tabs.
// Whether the text is printable ASCII alone, as most are: no control
// character, no white space to trim but spaces, a character a byte.
bool printable_ascii(std::string_view s) {
  bool other = false;
  for (const char c : s) other |= static_cast<unsigned char>(static_cast<unsigned char>(c) - 0x20) >= 0x5F;
  return !other;
}

bool holds_forbidden(std::string_view s, bool note) {
  if (printable_ascii(s)) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x20) {
      if (note && (c == '\n' || c == '\r' || c == '\t')) continue;
      return true;
    }
    if (c == 0x7F) return true;
    // C1 characters are 0xC2 0x80 to 0xC2 0x9F in UTF-8.
    if (c == 0xC2 && i + 1 < s.size()) {
      const auto next = static_cast<unsigned char>(s[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return true;
    }
    // U+2028 and U+2029 are 0xE2 0x80 0xA8 and 0xE2 0x80 0xA9; a note's
    // line breaks may be these too.
    if (!note && c == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80) {
      const auto last = static_cast<unsigned char>(s[i + 2]);
      if (last == 0xA8 || last == 0xA9) return true;
    }
  }
  return false;
}

std::string label_for(const TextRule& rule, std::string_view key) {
  return rule.label ? std::string(rule.label) : text_label(key);
}

}  // namespace

std::string text_label(std::string_view key) {
  if (key.empty()) return "A text";
  std::string out;
  for (char c : key) {
    if (c >= 'A' && c <= 'Z') {
      if (!out.empty()) out += ' ';
      out += static_cast<char>(c - 'A' + 'a');
    } else {
      out += c;
    }
  }
  if (out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out;
}

std::optional<CommandError> text_refusal(std::string_view text, const TextRule& rule, std::string_view key,
                                         bool counted_as_sent) {
  const auto too_long = [&](std::string_view counted) -> std::optional<CommandError> {
    // Bytes first: a text of no more bytes than the bound has no more characters.
    if (counted.size() <= rule.max || count_scalars(counted) <= rule.max) return std::nullopt;
    const std::string bound = std::to_string(rule.max) + " characters at most).";
    return CommandError::invalid(label_for(rule, key) + (rule.required ? " is required (" : " is too long (") + bound);
  };
  if (rule.kind == TextKind::Ignored) return std::nullopt;
  // Printable ASCII within the bound breaks no rule of any kind, trimmed or
  // not: told in one pass before the character-wise checks.
  if (text.size() <= rule.max && printable_ascii(text)) return std::nullopt;
  // A secret is never looked into: what it holds is for its check alone.
  if (rule.kind == TextKind::Secret) return too_long(text);
  const bool path = rule.kind == TextKind::Path;
  // The system reads a path only up to a NUL, which names another file: every
  // road that takes a path refuses it in the one sentence, before any reader
  // opens it or any job starts.
  if (text.find('\0') != std::string_view::npos)
    return CommandError::invalid(path ? std::string("The path contains a NUL character.")
                                      : label_for(rule, key) + " contains a NUL character.");
  // White space around a line is trimmed by its command, tabs and line breaks
  // included; only what would be stored is looked at, and counted.
  const bool trimmed = rule.kind != TextKind::AsSent && rule.kind != TextKind::Note;
  const std::string_view stored = trimmed ? trim_ws(text) : text;
  const std::string_view looked_at = path ? stored.substr(0, stored.find('\0')) : stored;
  if (holds_forbidden(looked_at, rule.kind == TextKind::Note))
    return CommandError::invalid(label_for(rule, key) + " contains a control character.");
  return too_long(counted_as_sent ? text : stored);
}

MendedText mend_text(std::string_view text, const TextRule& rule) {
  MendedText out;
  if (rule.kind == TextKind::Secret || rule.kind == TextKind::Ignored) {
    out.text = std::string(text);
  } else {
    const bool note = rule.kind == TextKind::Note;
    out.text.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      // A lead byte and its continuation are judged as one character.
      size_t len = 1;
      if (c >= 0xC0 && c < 0xE0)
        len = 2;
      else if (c >= 0xE0 && c < 0xF0)
        len = 3;
      else if (c >= 0xF0)
        len = 4;
      len = std::min(len, text.size() - i);
      const std::string_view one = text.substr(i, len);
      if (holds_forbidden(one, note) || c == 0) {
        out.removed = true;
      } else {
        out.text.append(one);
      }
      i += len - 1;
    }
    if (rule.kind != TextKind::AsSent && !note) out.text = trim_ws_copy(out.text);
  }
  if (rule.max != 0 && out.text.size() > rule.max && count_scalars(out.text) > rule.max) {
    out.text = utf8_prefix(out.text, rule.max);
    out.cut = true;
  }
  return out;
}

CommandError code_refusal(const TextRule& rule, std::string_view key) {
  if (rule.words) return CommandError::invalid(rule.words);
  return CommandError::invalid(label_for(rule, key) + " is not one of its choices.");
}

}  // namespace corvane
