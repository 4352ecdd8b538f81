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
// ("no"), units, user names, addresses and telephone numbers, the parties
// (client, consultant, contractor, vendor, contact), trades and packages, and
// camelCase keys ending in one of the first five ("projectName", "crNo").
bool identifier_key(std::string_view key) {
  for (std::string_view k : {"name", "code", "ref", "reference", "no", "unit", "username", "email", "phone", "client",
                             "consultant", "contractor", "vendor", "contact", "trade", "package"})
    if (key == k) return true;
  for (std::string_view tail : {"Name", "Code", "Ref", "Reference", "No"})
    if (ends_with(key, tail)) return true;
  return false;
}

// "projectName" -> "Project name"; the arguments themselves -> "A text".
std::string label_of(std::string_view key) {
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

// A `one_line` text is an identifier's (see identifier_key).
std::optional<CommandError> text_refusal(std::string_view key, std::string_view text, bool one_line) {
  if (text.find('\0') != std::string_view::npos)
    return CommandError::invalid(label_of(key) + " contains a NUL character.");
  // White space around an identifier is trimmed by its command, tabs and
  // line breaks included; only what would be stored is looked at.
  if (one_line && holds_control_character(trim_ws(text)))
    return CommandError::invalid(label_of(key) + " contains a control character.");
  // Bytes first: a text of no more bytes than the bound has no more characters.
  if (text.size() > kMaxArgumentText && count_scalars(text) > kMaxArgumentText)
    return CommandError::invalid(label_of(key) + " is too long (1,000,000 characters at most).");
  return std::nullopt;
}

std::optional<CommandError> walk(std::string_view key, const Json& value) {
  if (value.is_string()) {
    if (exempt_key(key)) return std::nullopt;
    return text_refusal(key, value.get_ref<const std::string&>(), identifier_key(key));
  }
  if (value.is_object()) {
    // A cell edit names its column in "field": its value is that column's text.
    const auto field = value.find("field");
    const bool cell = field != value.end() && field->is_string();
    for (const auto& [k, v] : value.items()) {
      // A record's keys are its own names; a map's keys (field keys, ids,
      // dates) are texts the caller sent, one line each, named by the map.
      if (auto e = text_refusal(key, k, true)) return e;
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
