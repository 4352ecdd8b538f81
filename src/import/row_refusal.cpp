#include "import/row_refusal.h"

#include "util/text.h"

namespace corvane {
namespace {

// A cell may hold pages of text; the words quote enough to recognise it.
constexpr size_t kQuoted = 40;

std::string quoted_value(std::string_view value) {
  value = trim_ws(value);
  if (value.size() <= kQuoted) return "\"" + std::string(value) + "\"";
  size_t cut = kQuoted;
  while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;
  return "\"" + std::string(value.substr(0, cut)) + "\u2026\"";
}

}  // namespace

std::string with_cell_value(std::string_view message, std::span<const RowValue> values) {
  const RowValue* about = nullptr;
  for (const RowValue& v : values) {
    // The longest label wins: "IR date" over "IR".
    if (message.starts_with(v.label) && (!about || v.label.size() > about->label.size())) about = &v;
  }
  if (!about) return std::string(message);
  std::string_view words = message;
  if (words.ends_with('.')) words.remove_suffix(1);
  return std::string(words) + "; the cell holds " + quoted_value(about->value) + ".";
}

std::string row_refusal_text(std::string_view sheet, uint64_t row, std::string_view message,
                             std::span<const RowValue> values) {
  return std::string(sheet) + " row " + std::to_string(row) + ": " + with_cell_value(message, values);
}

}  // namespace corvane
