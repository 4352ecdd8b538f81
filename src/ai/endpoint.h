// Which endpoints the key may be sent to. The settings save checks it, and
// every request checks it again, because the stored row can also be written
// by the generic per-user setting command.
#pragma once

#include <string_view>

namespace corvane {

inline constexpr std::string_view kAiEndpointMessage = "The endpoint must be an https:// address (or a local address).";

// The endpoint, white space trimmed, is an "https://" address, or a plain
// "http://" one whose host is exactly "localhost" or "127.0.0.1", then an
// optional port of digits, then "/" or the end. Scheme and host compare byte
// for byte. A parse, not a prefix test: "http://127.0.0.1:80@example.com/"
// names example.com and is refused.
bool ai_endpoint_allowed(std::string_view endpoint);

// Whether a URL's host (as a URL parser reports it) is this computer, so the
// request never goes through a proxy.
bool is_loopback_host(std::string_view host);

}  // namespace corvane
