// The user's assistant settings as the front end and the stored row see them,
// and what one request is given of them. The key is never part of either
// record a command writes: the credential store keeps it, and only the gate
// copies it into the request's configuration.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/record.h"

namespace corvane {

// Written with all seven keys in this order; read with all seven required and
// any other key ignored. hasKey and consent are worked out on every load.
#define AI_SETTINGS_FIELDS(F)                    \
  F(bool, enabled, "enabled")                    \
  F(std::string, style, "style", Id)             \
  F(std::string, endpoint, "endpoint", Id(2000)) \
  F(std::string, model, "model", Id)             \
  F(int32_t, max_tokens, "maxTokens")            \
  F(bool, has_key, "hasKey")                     \
  F(bool, consent, "consent")
CVZ_RECORD(AiSettings, AI_SETTINGS_FIELDS)

// Switched off, chat style, no endpoint or model, 2000 tokens.
AiSettings default_ai_settings();
// The stored form: compact JSON, keys in the record's order.
std::string ai_settings_text(const AiSettings& s);
// A stored value read back; none when it is not JSON, not one object, or
// lacks a key or a type.
std::optional<AiSettings> read_ai_settings_text(std::string_view text);

// What the gate hands to one request; lives only as long as the request.
struct AiRequestConfig {
  std::string style;  // "messages" selects the messages style, anything else the chat style
  std::string endpoint;
  std::string model;
  std::string api_key;
  int32_t max_tokens = 0;
};

}  // namespace corvane
