// JSON text that arrives from outside (a driver's message, a request body)
// read in one pass that bounds its nesting before any value is built deep
// enough to exhaust the stack of the recursive code that later copies, prints
// or reads it, and that notes a key an object gives twice: the plain parser
// would keep only the last value, and the caller would act on a value the
// sender may not have meant.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/record.h"

namespace corvane {

inline constexpr size_t kMaxJsonDepth = 256;

// The first key an object of the document gives twice, and where that
// object stands: the keys (or array positions, in decimal) from the top.
struct RepeatedKey {
  std::vector<std::string> path;
  std::string key;
};

struct JsonInput {
  enum class Fault { None, Syntax, TooDeep };
  Fault fault = Fault::None;
  JsonIn value;  // discarded unless fault is None; a repeated key keeps its last value
  std::optional<RepeatedKey> repeated;
  // After a fault: the top-level object's "id", where the text gave it as a
  // plain value (not an object or array) before the fault, so a driver can
  // still answer the sender's id.
  std::optional<JsonIn> id_before_fault;

  bool ok() const { return fault == Fault::None; }
  // The repeat found under `key` of the top-level object, with the path from
  // that value on; none when the repeat lies elsewhere.
  std::optional<RepeatedKey> repeated_under(std::string_view key) const;
};

// Parses `text`. Arrays and objects nested more than `max_depth` deep stop
// the parse (TooDeep) with nothing built past that depth.
JsonInput parse_json_input(std::string_view text, size_t max_depth = kMaxJsonDepth);

// The rejection a driver answers for a document nested too deeply.
std::string too_deep_text();

}  // namespace corvane
