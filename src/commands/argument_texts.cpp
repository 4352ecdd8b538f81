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

// The keys of one-line identifiers: "name", "code", "ref", "username" and
// camelCase keys ending in one of them ("projectName", "newCode").
bool identifier_key(std::string_view key) {
  return key == "name" || key == "code" || key == "ref" || key == "username" || ends_with(key, "Name") ||
         ends_with(key, "Code") || ends_with(key, "Ref");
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
  if (identifier_key(key))
    for (char ch : trim_ws(text)) {
      const auto c = static_cast<unsigned char>(ch);
      if (c < 0x20 || c == 0x7F) return CommandError::invalid(label_of(key) + " contains a control character.");
    }
  // Bytes first: a text of no more bytes than the bound has no more characters.
  if (text.size() > kMaxArgumentText && count_scalars(text) > kMaxArgumentText)
    return CommandError::invalid(label_of(key) + " is too long (1,000,000 characters at most).");
  return std::nullopt;
}

std::optional<CommandError> walk(std::string_view key, const JsonIn& value) {
  if (value.is_string()) {
    if (exempt_key(key)) return std::nullopt;
    return text_refusal(key, value.get_ref<const std::string&>());
  }
  if (value.is_object()) {
    for (const auto& [k, v] : value.items())
      if (auto e = walk(k, v)) return e;
  } else if (value.is_array()) {
    // The elements of a list are named by the list.
    for (const auto& v : value)
      if (auto e = walk(key, v)) return e;
  }
  return std::nullopt;
}

}  // namespace

std::optional<CommandError> argument_text_refusal(const JsonIn& args) { return walk("", args); }

}  // namespace corvane
