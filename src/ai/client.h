// The language-model client: one prompt, a system text and a user text, sent
// to the user's endpoint in the chat or the messages style, and the answer's
// text, or a message for the user. Every failure is `invalid`.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "ai/settings.h"
#include "util/record.h"
#include "util/result.h"

namespace corvane {

// The one system text of every assistant request.
inline constexpr std::string_view AI_SYSTEM_PROMPT =
    "You are the AI assistant of a quantity surveying and commercial cost-control application for construction "
    "projects. Be precise and brief. Use only the data you are given; when it does not answer the question, say so. "
    "Amounts are in the project currency. Never invent figures.";

inline constexpr std::string_view kAiUserAgent = "Corvane/0.5.0";
// The whole exchange, from connecting to the last byte of the answer.
inline constexpr std::chrono::milliseconds kAiRequestTimeout{120'000};
// An answer longer than this is not read: the endpoint is outside our control.
inline constexpr size_t kAiAnswerLimit = 8 * 1024 * 1024;

// The request body: compact JSON, members of every object in name order.
std::string ai_request_body(const AiRequestConfig& config, std::string_view system, std::string_view prompt);

// Sends one POST and waits for the answer; no connection outlives the call.
// `timeout` is lowered by tests only.
Result<std::string> send_ai_request(const AiRequestConfig& config, std::string_view system, std::string_view prompt,
                                    std::chrono::milliseconds timeout = kAiRequestTimeout);

// The standard reason phrase of an HTTP status, or "<unknown status code>".
std::string_view http_reason_phrase(long status);

// The JSON value in a model's answer: from the first "[" or "{" to the last
// matching closer, parsed strictly and depth-bounded; none otherwise.
std::optional<JsonIn> extract_answer_json(std::string_view answer);

}  // namespace corvane
