/*
 * Handles enumerations as plain arrays of texts, without knowing the enum type. Reading turns a
 * JSON string into an index, which EnumCodec maps to a value. Declaring emits the TypeScript side
 * from the same array, so both keep one order.
 */
#include "util/enum_codec.h"

namespace corvane::enum_detail {

std::string expected_list(const std::string_view* texts, std::size_t count) {
  std::string out = count == 2 ? "" : "one of ";
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out += count == 2 ? " or " : ", ";
    out += "`" + std::string(texts[i]) + "`";
  }
  return out;
}

std::optional<std::string> read_enum_index(const JsonIn& in, const std::string_view* texts, std::size_t count,
                                           std::size_t& index) {
  if (!in.is_string()) return "invalid type: " + json_type_name(in) + ", expected " + expected_list(texts, count);
  const auto& text = in.get_ref<const std::string&>();
  for (std::size_t i = 0; i < count; ++i) {
    // The match is exact and case-sensitive; index is written only here, so a refusal leaves it
    // unchanged.
    if (texts[i] == text) {
      index = i;
      return std::nullopt;
    }
  }
  return "unknown variant `" + quoted_input(text) + "`, expected " + expected_list(texts, count);
}

std::string declare_enum(TsEmitter& e, std::string_view name_text, const std::string_view* texts, std::size_t count,
                         const char* doc) {
  const std::string name(name_text);
  if (e.claim(name)) {
    std::string union_type, list;
    for (std::size_t i = 0; i < count; ++i) {
      const std::string quoted = "\"" + std::string(texts[i]) + "\"";
      union_type += (i > 0 ? " | " : "") + quoted;
      list += (i > 0 ? ", " : "") + quoted;
    }
    // ApplicationStatus gives APPLICATION_STATUS_VALUES; an acronym is split at each capital.
    const std::string values = upper_snake(name) + "_VALUES";
    e.add((doc ? "/** " + std::string(doc) + " */\n" : std::string()) + "export type " + name + " = " + union_type +
          ";\nexport const " + values + ": readonly " + name + "[] = [" + list + "];\n");
    e.add_enumeration(name, values);
  }
  // Returned even when the claim failed, so a repeated use still gets the type's name.
  return name;
}

}  // namespace corvane::enum_detail
