// send_ai_request on libcurl. One easy handle per request, so nothing (no
// connection, no cookie, no proxy answer) outlives it. What leaves the machine
// is exactly one POST with the body and headers below plus the Host,
// Content-Length and Accept lines curl writes; redirects are not followed, only
// http and https are spoken, TLS is verified, and the endpoint rule is checked
// again here because the stored settings can be written around the save.
// The key goes into one header and nowhere else: not into an error text, not
// into a log (the handle is never verbose).
#include "ai/client.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "ai/endpoint.h"
#include "util/json_input.h"
#include "util/json_text.h"
#include "util/text.h"

namespace corvane {

namespace {

CommandError unreachable(std::string_view why) {
  return CommandError::invalid("The AI assistant could not be reached (" + std::string(why) +
                               "). Everything still works without it.");
}

const CommandError kUnreadable = CommandError::invalid("The AI assistant's answer could not be read.");
const CommandError kTooLong = CommandError::invalid("The AI assistant's answer was too long to read (more than 8 MB).");

bool key_has_control_character(std::string_view s) {
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7f) return true;
  return false;
}

struct AnswerBytes {
  std::string body;
  bool too_long = false;
};

size_t on_answer_bytes(char* data, size_t size, size_t count, void* user) {
  auto* r = static_cast<AnswerBytes*>(user);
  const size_t n = size * count;
  if (r->body.size() + n > kAiAnswerLimit) {
    r->too_long = true;
    return 0;  // stops the transfer
  }
  r->body.append(data, n);
  return n;
}

struct CurlDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

// The URL's host as curl reads it; empty when it does not parse (curl then
// refuses the URL itself, with its own words).
std::string url_host(const std::string& url) {
  std::unique_ptr<CURLU, CurlDeleter> u(curl_url());
  if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return {};
  char* host = nullptr;
  if (curl_url_get(u.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK || !host) return {};
  std::string out = host;
  curl_free(host);
  return out;
}

// The answer text of a success: the chat form first, then the messages form.
Result<std::string> answer_text(const std::string& body) {
  const JsonInput parsed = parse_json_input(body);
  if (!parsed.ok()) return kUnreadable;
  const JsonIn& root = parsed.value;
  static const JsonIn::json_pointer kChat("/choices/0/message/content");
  if (root.contains(kChat) && root.at(kChat).is_string()) return root.at(kChat).get<std::string>();
  if (root.is_object()) {
    auto content = root.find("content");
    if (content != root.end() && content->is_array()) {
      std::string text;
      bool any = false;
      for (const auto& part : *content) {
        if (!part.is_object()) continue;
        auto t = part.find("text");
        if (t == part.end() || !t->is_string()) continue;
        text += t->get_ref<const std::string&>();
        any = true;
      }
      if (any) return text;
    }
  }
  return CommandError::invalid("The AI assistant's answer had no text.");
}

CommandError error_answer(long status, const std::string& body) {
  std::string detail;
  const JsonInput parsed = parse_json_input(body);
  static const JsonIn::json_pointer kMessage("/error/message");
  if (parsed.ok() && parsed.value.contains(kMessage) && parsed.value.at(kMessage).is_string())
    detail = parsed.value.at(kMessage).get<std::string>();
  else
    detail = utf8_prefix(body, 200);
  return CommandError::invalid("The AI assistant answered with an error (" + std::to_string(status) + " " +
                               std::string(http_reason_phrase(status)) + "): " + detail);
}

// An endpoint may echo what it was sent; the key is taken out of whatever
// comes back before it becomes an answer or a message.
void remove_key(std::string& text, const std::string& key) {
  if (key.empty()) return;
  for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at)) text.replace(at, key.size(), "");
}

}  // namespace

std::string ai_request_body(const AiRequestConfig& config, std::string_view system, std::string_view prompt) {
  // nlohmann::json keeps object members sorted by name.
  JsonIn body = JsonIn::object();
  body["model"] = config.model;
  body["max_tokens"] = config.max_tokens;
  JsonIn messages = JsonIn::array();
  if (config.style == "messages") {
    body["system"] = std::string(system);
  } else {
    messages.push_back({{"role", "system"}, {"content", std::string(system)}});
  }
  messages.push_back({{"role", "user"}, {"content", std::string(prompt)}});
  body["messages"] = std::move(messages);
  return dump_json(body, -1, ' ', false, JsonIn::error_handler_t::replace);
}

Result<std::string> send_ai_request(const AiRequestConfig& config, std::string_view system, std::string_view prompt,
                                    std::chrono::milliseconds timeout) {
  if (!ai_endpoint_allowed(config.endpoint)) return CommandError::invalid(std::string(kAiEndpointMessage));
  // A line break in a header value would let the key's text add headers of
  // its own; refused before any header exists.
  if (key_has_control_character(config.api_key)) return unreachable("the API key holds a control character");
  const bool messages_style = config.style == "messages";
  const std::string body = ai_request_body(config, system, prompt);
  const std::string url(trim_ws(config.endpoint));

  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
  if (!handle) return CommandError::invalid("The HTTP client could not be created.");
  CURL* h = handle.get();

  std::unique_ptr<curl_slist, CurlDeleter> headers;
  auto add_header = [&headers](const std::string& line) {
    headers.reset(curl_slist_append(headers.release(), line.c_str()));
  };
  add_header("Content-Type: application/json");
  if (messages_style) {
    add_header("x-api-key: " + config.api_key);
    add_header("anthropic-version: 2023-06-01");
  } else {
    add_header("Authorization: Bearer " + config.api_key);
  }
  add_header("Expect:");  // no "100-continue" round trip, whatever the body's size
  if (!headers) return CommandError::invalid("The HTTP client could not be created.");

  char error_text[CURL_ERROR_SIZE] = {};
  AnswerBytes received;
  curl_easy_setopt(h, CURLOPT_VERBOSE, 0L);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_USERAGENT, std::string(kAiUserAgent).c_str());
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
  curl_easy_setopt(h, CURLOPT_POST, 1L);
  curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kAiAnswerLimit));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_answer_bytes);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &received);
  // Proxies come from the environment (curl reads it), never for this computer.
  if (is_loopback_host(url_host(url))) curl_easy_setopt(h, CURLOPT_PROXY, "");

  const CURLcode rc = curl_easy_perform(h);
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  if (received.too_long || rc == CURLE_FILESIZE_EXCEEDED) return kTooLong;
  if (rc != CURLE_OK) {
    // A body cut short after the head counts as an empty body; everything
    // else (no connection, TLS, the time-out) is an exchange that failed.
    const bool body_lost = status != 0 && (rc == CURLE_PARTIAL_FILE || rc == CURLE_RECV_ERROR);
    if (!body_lost) {
      std::string why = error_text[0] ? std::string(error_text) : std::string(curl_easy_strerror(rc));
      remove_key(why, config.api_key);
      return unreachable(why);
    }
    received.body.clear();
  }
  const std::string text = repair_utf8(received.body);
  if (status >= 200 && status <= 299) {
    auto answer = answer_text(text);
    if (answer.ok()) remove_key(answer.value(), config.api_key);
    return answer;
  }
  CommandError e = error_answer(status, text);
  remove_key(e.message, config.api_key);
  return e;
}

}  // namespace corvane
