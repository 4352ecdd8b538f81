#include "commands/argument_texts.h"

#include <string>
#include <string_view>

#include "util/text.h"

namespace corvane {

namespace {

bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

bool exempt_key(std::string_view key) {
  return key == "path" || key.find("assword") != std::string_view::npos || key == "apiKey";
}

// The keys of one-line identifiers: names, codes, references and numbers
// ("no"), units, user names, addresses and telephone numbers, and camelCase
// keys ending in one of the first four ("projectName", "crNo").
bool identifier_key(std::string_view key) {
  for (std::string_view k : {"name", "code", "ref", "no", "unit", "username", "email", "phone"})
    if (key == k) return true;
  for (std::string_view tail : {"Name", "Code", "Ref", "No"})
    if (ends_with(key, tail)) return true;
  return false;
}

// A control character as the workbook check counts one: C0, DEL and C1.
// `at` starts a UTF-8 sequence; C1 characters are 0xC2 0x80 to 0xC2 0x9F.
bool control_at(std::string_view text, size_t at) {
  const auto c = static_cast<unsigned char>(text[at]);
  if (c < 0x20 || c == 0x7F) return true;
  if (c != 0xC2 || at + 1 >= text.size()) return false;
  const auto next = static_cast<unsigned char>(text[at + 1]);
  return next >= 0x80 && next <= 0x9F;
}

// "projectName" -> "Project name"; the arguments themselves -> "A text".
std::string label_of(std::string_view key) {
  if (key.empty()) return "A text";
  std::string out;
  for (char c : key) {
    if (c >= 'A' && c <= 'Z') {
      out += ' ';
      out += static_cast<char>(c - 'A' + 'a');
    } else {
      out += c;
    }
  }
  if (out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out;
}

std::optional<CommandError> text_refusal(std::string_view key, const std::string& text) {
  for (char c : text)
    if (c == '\0') return CommandError::invalid(label_of(key) + " contains a NUL character.");
  // White space around an identifier is trimmed by its command, tabs and
  // line breaks included; only what would be stored is looked at.
  if (identifier_key(key)) {
    const std::string_view stored = trim_ws(text);
    for (size_t i = 0; i < stored.size(); ++i)
      if (control_at(stored, i)) return CommandError::invalid(label_of(key) + " contains a control character.");
  }
  // Bytes first: a text of no more bytes than the bound has no more characters.
  if (text.size() > kMaxArgumentText && count_scalars(text) > kMaxArgumentText)
    return CommandError::invalid(label_of(key) + " is too long (1,000,000 characters at most).");
  return std::nullopt;
}

std::optional<CommandError> walk(std::string_view key, const Json& value) {
  if (value.is_string()) {
    if (exempt_key(key)) return std::nullopt;
    return text_refusal(key, value.get_ref<const std::string&>());
  }
  if (value.is_object()) {
    // A cell edit names its column in "field": its value is that column's text.
    const auto field = value.find("field");
    const bool cell = field != value.end() && field->is_string();
    for (const auto& [k, v] : value.items()) {
      const std::string_view named = cell && k == "value" ? std::string_view(field->get_ref<const std::string&>()) : k;
      if (auto e = walk(named, v)) return e;
    }
  } else if (value.is_array()) {
    // The elements of a list are named by the list.
    for (const auto& v : value)
      if (auto e = walk(key, v)) return e;
  }
  return std::nullopt;
}

}  // namespace

std::optional<CommandError> argument_text_refusal(const Json& args) { return walk("", args); }

}  // namespace corvane
