// send_ai_request against endpoints on 127.0.0.1: what goes out (body,
// headers, nothing else), how each kind of answer is read, and the failures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ai/client.h"
#include "ai/endpoint.h"
#include "assistant/model_stub.h"

namespace corvane {
namespace {

using testing::closed_port;
using testing::ModelStub;
using testing::RawListener;
using testing::StubReply;

// The endpoint goes in untouched, so a case can pass a padded or a refused address. The model, the
// key and 512 appear again as literals in the expected requests and error texts below, so a change
// here has to be made there too.
AiRequestConfig config_for(const std::string& endpoint, const std::string& style = "chat") {
  return AiRequestConfig{style, endpoint, "model-x", "sk-test-0123456789", 512};
}

// Content-Length is the body's size in bytes, not characters: an "é" in the body adds two.
std::string raw_reply(int status, const std::string& reason, const std::string& body) {
  return "HTTP/1.1 " + std::to_string(status) + " " + reason +
         "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

// The whole request is compared as one string, so an added header, another header order or another
// order of JSON keys fails the test. The styles differ in the key's header and in the place of the
// system text: chat sends it as the first message, messages as a top-level "system" field.
TEST(AiClient, SendsExactlyTheBodyAndHeadersOfEachStyle) {
  struct Case {
    const char* name;
    const char* style;
    const char* body;
    const char* headers;  // after the request line, Host and the user agent
  };
  const Case cases[] = {
      {"chat", "chat",
       R"({"max_tokens":512,"messages":[{"content":"Sys \"q\"","role":"system"},{"content":"Ask é","role":"user"}],"model":"model-x"})",
       "Accept: */*\r\nContent-Type: application/json\r\nAuthorization: Bearer sk-test-0123456789\r\n"},
      {"messages", "messages",
       R"({"max_tokens":512,"messages":[{"content":"Ask é","role":"user"}],"model":"model-x","system":"Sys \"q\""})",
       "Accept: */*\r\nContent-Type: application/json\r\nx-api-key: sk-test-0123456789\r\nanthropic-version: "
       "2023-06-01\r\n"},
      // Only the exact word selects the messages style.
      {"capitalised style is chat", "Messages",
       R"({"max_tokens":512,"messages":[{"content":"Sys \"q\"","role":"system"},{"content":"Ask é","role":"user"}],"model":"model-x"})",
       "Accept: */*\r\nContent-Type: application/json\r\nAuthorization: Bearer sk-test-0123456789\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh listener with one scripted reply. The messages style receives the
    // same chat-form answer and must still read "fine", so the form of an answer is found from its
    // body, not from the configured style.
    RawListener server(raw_reply(200, "OK", testing::chat_answer("fine")));
    // Spaces around the endpoint go; the path is used as entered.
    const std::string endpoint = "  http://127.0.0.1:" + std::to_string(server.port()) + "/v1/x?y=1 \t";
    // Here the backslashes are C++ escapes and the prompt holds bare quotes. In the raw strings
    // above they are real characters, because JSON has to escape a quote inside a string.
    auto r = send_ai_request(config_for(endpoint, c.style), "Sys \"q\"", "Ask \u00e9");
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_EQ(r.value(), "fine");
    const std::string body = c.body;
    // Built at run time because the listener's port is known only now. The user agent carries the
    // program's version, so this literal has to move with it.
    const std::string expected = "POST /v1/x?y=1 HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                                 "\r\nUser-Agent: Corvane/0.5.0\r\n" + c.headers +
                                 "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    EXPECT_EQ(server.request(), expected);
  }
}

// One table covers answers and failures by folding both into a string: a failure becomes "error: "
// plus its message. The chat form is tried first; a null content there is no answer and the
// content list is read next, while an empty string is an answer and ends the search.
TEST(AiClient, ReadsEveryAnswerForm) {
  const std::string long_text(300, 'x');
  std::string accented;
  // 250 two-byte letters make 500 bytes. A cut at 200 characters keeps 400 bytes, hence substr(0,
  // 400) below; a cut at 200 bytes would keep only 100 letters.
  for (int i = 0; i < 250; ++i) accented += "\u00e9";
  struct Case {
    const char* name;
    int status;
    std::string body;
    std::string want;  // the answer, or "error: " and the message
  };
  // In the content list a string under "text" is what counts: an entry without a "type" is read,
  // while a bare string or a numeric "text" is passed over. The echoed key is removed with nothing
  // put in its place, so "bad key sk-test-0123456789!" becomes "bad key !".
  const Case cases[] = {
      {"chat form", 200, testing::chat_answer("Rate is 12.50"), "Rate is 12.50"},
      {"an empty chat text is an answer", 200, testing::chat_answer(""), ""},
      {"messages form joins its texts", 200,
       R"({"content":[{"type":"text","text":"Hello "},{"type":"image","source":{}},{"type":"text","text":"world"}]})",
       "Hello world"},
      {"a null chat content falls through to the content list", 200,
       R"({"choices":[{"message":{"content":null}}],"content":[{"text":"from list"}]})", "from list"},
      {"no text in either form", 200, R"({"content":[{"type":"image"},"text",{"text":5}]})",
       "error: The AI assistant's answer had no text."},
      {"an empty body", 200, "", "error: The AI assistant's answer could not be read."},
      {"a body that is not JSON", 200, "<html>busy</html>", "error: The AI assistant's answer could not be read."},
      {"401 with an error message", 401, R"({"error":{"message":"invalid key"}})",
       "error: The AI assistant answered with an error (401 Unauthorized): invalid key"},
      {"429", 429, R"({"error":{"message":"slow down"}})",
       "error: The AI assistant answered with an error (429 Too Many Requests): slow down"},
      {"500 with plain text is cut to 200 characters", 500, long_text,
       "error: The AI assistant answered with an error (500 Internal Server Error): " + long_text.substr(0, 200)},
      {"the cut counts characters, not bytes", 503, accented,
       "error: The AI assistant answered with an error (503 Service Unavailable): " + accented.substr(0, 400)},
      {"an error message that is not text gives the body", 400, R"({"error":{"message":{"a":1}}})",
       "error: The AI assistant answered with an error (400 Bad Request): {\"error\":{\"message\":{\"a\":1}}}"},
      {"a status without a phrase", 599, "",
       "error: The AI assistant answered with an error (599 <unknown status code>): "},
      {"the key an endpoint echoes is taken out", 403, R"({"error":{"message":"bad key sk-test-0123456789!"}})",
       "error: The AI assistant answered with an error (403 Forbidden): bad key !"},
  };
  ModelStub stub;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The stub is shared by all cases, so its reply has to be set before each request.
    stub.reply(StubReply{c.status, c.body});
    auto r = send_ai_request(config_for(stub.url()), "s", "u");
    EXPECT_EQ(r.ok() ? r.value() : "error: " + r.error().message, c.want);
    // An error status and an unreadable 200 answer share one kind, so only the message tells them
    // apart.
    if (!r.ok()) {
      EXPECT_EQ(r.error().kind, ErrorKind::Invalid);
    }
  }
}

TEST(AiClient, DoesNotFollowRedirects) {
  ModelStub stub;
  // The target is the same stub, so a followed redirect would show up as a second request. The
  // body is empty, which is why the expected message ends right after the colon and space.
  stub.reply(StubReply{302, "", "text/plain", {{"Location", stub.url("/elsewhere")}}});
  auto r = send_ai_request(config_for(stub.url()), "s", "u");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "The AI assistant answered with an error (302 Found): ");
  ASSERT_EQ(stub.requests().size(), 1u);
  EXPECT_EQ(stub.requests()[0].path, "/v1/chat/completions");
}

// The two key cases aim at the running stub, where a request that went out would be recorded; the
// endpoint cases are told by their message, which differs from the one for a failed exchange.
TEST(AiClient, FailsBeforeSendingWhatMayNotLeave) {
  ModelStub stub;
  struct Case {
    const char* name;
    AiRequestConfig config;
    std::string want;
  };
  const std::string reached = "The AI assistant could not be reached (";
  AiRequestConfig line_break = config_for(stub.url());
  // A line break ends a header line, so this key would add a header of its own to the request.
  line_break.api_key = "sk-1\r\nX-Injected: 1";
  // The messages style puts the key in x-api-key instead of Authorization, so the key check is
  // exercised for both headers.
  AiRequestConfig tab = config_for(stub.url(), "messages");
  tab.api_key = "sk-1\tx";
  const Case cases[] = {
      {"a line break in the key", line_break,
       reached + "the API key holds a control character). Everything still works without it."},
      {"a tab in the key", tab, reached + "the API key holds a control character). Everything still works without it."},
      {"plain http to another host", config_for("http://example.com/v1"),
       "The endpoint must be an https:// address (or a local address)."},
      {"a loopback prefix naming another host", config_for("http://127.0.0.1:80@example.com/"),
       "The endpoint must be an https:// address (or a local address)."},
      {"another scheme", config_for("ftp://127.0.0.1/"),
       "The endpoint must be an https:// address (or a local address)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = send_ai_request(c.config, "s", "u");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, c.want);
    // Both refused keys begin with "sk-1", so this search shows that neither is quoted back in the
    // message.
    EXPECT_EQ(r.error().message.find("sk-1"), std::string::npos);
  }
  EXPECT_TRUE(stub.requests().empty());
}

// Covers a port nobody listens on and a server that stays silent. The reason inside the brackets
// is left open, and only the fixed wording around it is checked.
TEST(AiClient, ReportsAnExchangeThatFails) {
  {
    auto r = send_ai_request(config_for("http://127.0.0.1:" + std::to_string(closed_port()) + "/"), "s", "u");
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().message.starts_with("The AI assistant could not be reached (")) << r.error().message;
    EXPECT_TRUE(r.error().message.ends_with("). Everything still works without it.")) << r.error().message;
  }
  {
    RawListener silent("");  // accepts, never answers
    // The last argument limits the wait, so the silent server costs the test about 300 ms.
    auto r = send_ai_request(config_for("http://127.0.0.1:" + std::to_string(silent.port()) + "/"), "s", "u",
                             std::chrono::milliseconds(300));
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().message.starts_with("The AI assistant could not be reached (")) << r.error().message;
  }
}

// Proxies come from the environment, except for this computer.
TEST(AiClient, UsesTheEnvironmentsProxyButNotForLoopback) {
  // The proxy refuses the tunnel, so the https request ends here and no outside host is needed;
  // the listener still keeps the CONNECT line for the last check.
  RawListener proxy("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  const std::string proxy_url = "http://127.0.0.1:" + std::to_string(proxy.port());
  setenv("https_proxy", proxy_url.c_str(), 1);
  setenv("http_proxy", proxy_url.c_str(), 1);
  // An exemption list inherited from the environment could keep the request away from the proxy,
  // so both spellings are cleared.
  unsetenv("no_proxy");
  unsetenv("NO_PROXY");
  {
    // http_proxy is set at this point, so a request sent through it would get the 403 and leave
    // the stub's list empty.
    ModelStub stub;
    auto r = send_ai_request(config_for(stub.url()), "s", "u");
    EXPECT_TRUE(r.ok()) << r.error().message;
    EXPECT_EQ(stub.requests().size(), 1u);
  }
  auto r = send_ai_request(config_for("https://model.example.invalid/v1"), "s", "u");
  EXPECT_FALSE(r.ok());
  // The variables belong to the whole process. The checks before this line are EXPECT, because a
  // failing ASSERT would return early and leave them set for later tests.
  unsetenv("https_proxy");
  unsetenv("http_proxy");
  EXPECT_TRUE(proxy.request().starts_with("CONNECT model.example.invalid:443 HTTP/1.1\r\n")) << proxy.request();
}

// The cases fit a slice from the first opening bracket to the last closing one of the same kind.
// "{"a":1} {"b":2}" is therefore taken as one piece, which is not valid JSON and gives nothing. An
// array that never closes gives nothing either, even with a whole object inside it.
TEST(AiJson, SlicesTheValueOutOfAnAnswer) {
  struct Case {
    const char* name;
    const char* answer;
    const char* want;  // the value's compact JSON, or "none"
  };
  const Case cases[] = {
      {"object after prose in a code fence", "Here you are:\n```json\n{\"rate\": 12.5}\n```\nThanks.",
       R"({"rate":12.5})"},
      {"array first, then an object without brackets", "[1,2] and {\"a\":1}", "[1,2]"},
      {"two objects one after the other", "{\"a\":1} {\"b\":2}", "none"},
      {"the only closer before the opener", "} then {", "none"},
      {"no brackets at all", "just prose", "none"},
      {"an array of objects", "x [{\"k\":\"v\"}] y", R"([{"k":"v"}])"},
      {"an opener without its closer", "[ {\"a\":1}", "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto v = extract_answer_json(c.answer);
    EXPECT_EQ(v ? v->dump() : "none", c.want);
  }
  // Nested past the bound: nothing, and no crash.
  EXPECT_FALSE(extract_answer_json(std::string(100000, '[') + std::string(100000, ']')).has_value());
}

TEST(AiEndpoint, IsAParseOfSchemeHostAndPort) {
  struct Case {
    const char* endpoint;
    bool allowed;
  };
  const Case cases[] = {
      {"https://api.example.com/v1/chat", true},
      {"  https://api.example.com/v1  ", true},
      {"http://localhost:11434/v1/chat/completions", true},
      {"http://127.0.0.1:8080/v1", true},
      {"http://127.0.0.1", true},
      {"http://localhost/v1", true},
      {"http://localhost.example.com/v1", false},
      {"http://127.0.0.1:80@example.com/", false},
      {"http://localhost@example.com/", false},
      {"http://127.0.0.1:/v1", false},
      {"http://127.0.0.1:8o/v1", false},
      {"HTTP://localhost/v1", false},
      {"http://LOCALHOST/v1", false},
      {"https:/example.com", false},
      {"http://example.com", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ai_endpoint_allowed(c.endpoint), c.allowed) << c.endpoint;
}

}  // namespace
}  // namespace corvane
