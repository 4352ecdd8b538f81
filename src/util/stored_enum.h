// Enumerations stored in the database as their wire texts. The schema's CHECK
// constraints keep other texts out, so one found all the same is a database
// fault, reported as such rather than guessed at.
#pragma once

#include <string>
#include <string_view>

#include "util/enum_codec.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// The value of the text in column `col`; a database error names the text and
// the column ("Unknown ApplicationStatus `closed` at index 3").
template <class E>
Result<E> checked_enum(const Statement& st, int col) {
  const std::string_view text = st.text_view(col);
  if (auto value = enum_from_text<E>(text)) return *value;
  return CommandError::database("Unknown " + std::string(EnumTexts<E>::kName) + " `" + std::string(text) +
                                "` at index " + std::to_string(col));
}

}  // namespace corvane
