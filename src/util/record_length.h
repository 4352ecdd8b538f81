// The refusals of a record read from an array with the wrong number of
// elements, worded as the argument reader words them: a short array names the
// record and its size, a long one asks for fewer elements.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace corvane::record_detail {

inline std::optional<std::string> array_length_error(size_t got, size_t fields, const char* name) {
  if (got < fields)
    return "invalid length " + std::to_string(got) + ", expected struct " + name + " with " + std::to_string(fields) +
           " elements";
  if (got > fields) return "invalid length " + std::to_string(got) + ", expected fewer elements in array";
  return std::nullopt;
}

}  // namespace corvane::record_detail
