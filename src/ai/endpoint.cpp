// The endpoint rule.
#include "ai/endpoint.h"

#include <algorithm>
#include <cctype>

#include "util/text.h"

namespace corvane {

namespace {
// An empty string counts as no digits, so a port or address part that is missing altogether is
// refused.
bool digits_only(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}
}  // namespace

bool ai_endpoint_allowed(std::string_view endpoint) {
  const std::string_view url = trim_ws(endpoint);
  if (url.starts_with("https://")) return true;
  constexpr std::string_view kHttp = "http://";
  if (!url.starts_with(kHttp)) return false;
  std::string_view rest = url.substr(kHttp.size());
  const size_t host_end = rest.find_first_of(":/");
  const std::string_view host = rest.substr(0, host_end);
  if (host != "localhost" && host != "127.0.0.1") return false;
  if (host_end == std::string_view::npos) return true;
  rest = rest.substr(host_end);
  if (rest.front() == ':') {
    const size_t port_end = rest.find('/');
    // For ":8080/v1" the slash is at 5, so the four characters after the colon, "8080", are
    // checked.
    if (!digits_only(rest.substr(1, port_end == std::string_view::npos ? std::string_view::npos : port_end - 1)))
      return false;
    return true;
  }
  return true;  // a path
}

bool is_loopback_host(std::string_view host) {
  if (host == "localhost" || host == "::1" || host == "[::1]") return true;
  // 127.0.0.0/8, written as four decimal parts.
  if (!host.starts_with("127.")) return false;
  int parts = 0;
  size_t start = 0;
  // With "<=", a trailing dot, as in "127.0.0.1.", yields one more, empty part and is refused.
  while (start <= host.size()) {
    const size_t dot = host.find('.', start);
    const std::string_view part =
        host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // The length check comes before std::stoi, which would throw on a number too long for an int.
    if (!digits_only(part) || part.size() > 3 || std::stoi(std::string(part)) > 255) return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts == 4;
}

}  // namespace corvane
