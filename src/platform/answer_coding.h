// How a command's answer travels to a client over loopback: a large answer is
// sent compressed when the client offers to decode it (Accept-Encoding), since
// a browser reads a few tens of megabytes off even a local socket far slower
// than a fast coder shrinks them. Small answers, and clients that offer no
// coding we write, get the plain text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// Below this many bytes an answer goes plain: a browser reads it in one go and
// compressing would only add work at both ends.
inline constexpr size_t kCodedAnswerMin = 64 * 1024;

struct CodedAnswer {
  std::string coding;  // the Content-Encoding token
  std::string body;
};

// The answer `text` coded for a client whose Accept-Encoding is `offered`;
// nothing when it goes plain (too small, not offered, or the coder failed).
std::optional<CodedAnswer> code_answer(std::string_view offered, std::string_view text);

// Whether the Accept-Encoding header `offered` accepts `coding` (named, with a
// weight above zero).
bool accepts_coding(std::string_view offered, std::string_view coding);

}  // namespace corvane
