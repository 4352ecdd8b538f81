// The assistant's requests through the dispatcher against a stub endpoint:
// the gate's order, what is sent, how answers become results, the endpoint
// checked again before each request, the connection given back before the
// wait, and the key kept out of everything but its header.
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <fstream>
#include <future>
#include <sstream>

#include "ai/client.h"
#include "assistant/model_stub.h"
#include "support/assistant_fixture.h"
#include "support/spreadsheet_fixtures.h"

namespace corvane {
namespace {

using testing::ai_settings_json;
using testing::chat_answer;
using testing::message_of;
using testing::ModelStub;
using testing::StubReply;
using testing::write_zip;
using testing::xlsx_members;

// The stub's server starts with the fixture, so each test has an endpoint of its own with an empty
// list of requests.
class AiRequestsTest : public testing::AssistantFixture {
 protected:
  // A plain-text document (any ending but a PDF's or a workbook's).
  std::string document(const std::string& text) {
    const auto path = dir.path / "contract.txt";
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  Envelope answered(const std::string& answer, const std::string& command, const JsonIn& args) {
    stub.reply(StubReply{200, chat_answer(answer)});
    return call(command, args);
  }
  // Requests pile up over a test, so i counts from its first one. If it is missing, the
  // expectation fails and the caller gets null JSON instead of reading past the end.
  JsonIn sent(size_t i = 0) {
    auto r = stub.requests();
    EXPECT_GT(r.size(), i);
    return r.size() > i ? JsonIn::parse(r[i].body) : JsonIn();
  }

  ModelStub stub;
};

TEST_F(AiRequestsTest, TheGateComesFirstInItsOrder) {
  // None of these ids and paths exists, so a command that looked at its arguments before the gate
  // would complain about the missing thing instead of giving the gate's message.
  const std::pair<const char*, JsonIn> requests[] = {
      {"ai_ask", {{"projectId", 999}, {"question", "Why?"}}},
      {"ai_read_contract", {{"path", "/no/such/file.pdf"}}},
      {"ai_read_boq", {{"path", "/no/such/file.pdf"}}},
      {"ai_suggest_rate", {{"projectId", 999}, {"itemId", 999}}},
      {"ai_audit_narrative", {{"runId", 999}}},
  };
  auto all_answer = [&](const std::string& want) {
    for (const auto& [name, args] : requests) EXPECT_EQ(message_of(call(name, args)), want) << name;
  };
  all_answer("The AI assistant is switched off. Switch it on in Tools \u2192 AI assistant settings.");
  // Each step clears one condition and shows the next: switched on, then consent, then key. The
  // save carries no key, so that condition is still open at the end.
  ASSERT_EQ(message_of(save(ai_settings_json(true, "chat", stub.url(), "m"))), "ok");
  all_answer("CONSENT: Confirm what is sent to the AI assistant before the first request.");
  ASSERT_EQ(message_of(call("accept_ai_consent")), "ok");
  all_answer("No API key is stored. Add it in Tools \u2192 AI assistant settings.");
  EXPECT_TRUE(stub.requests().empty());
  // With the gate passed, each request's own checks follow.
  keys->put(testing::kKeyService, "qs.one", kKey);
  EXPECT_TRUE(message_of(call("ai_read_contract", {{"path", "/no/such/file.pdf"}})).starts_with("Cannot read"));
  EXPECT_TRUE(stub.requests().empty());
}

TEST_F(AiRequestsTest, AskSendsTheQuestionWithTheSystemPromptAndTheKey) {
  make_ready(stub.url(), "messages");
  auto e = answered("About 40%.", "ai_ask", {{"question", "How far along are we?"}});
  ASSERT_EQ(message_of(e), "ok");
  EXPECT_EQ(e.value, "About 40%.");
  const auto req = stub.requests().at(0);
  // The messages style sends the key in x-api-key; the chat style sends it as a Bearer token, as
  // the key test below checks.
  EXPECT_EQ(req.header("x-api-key"), kKey);
  EXPECT_EQ(req.header("User-Agent"), "Corvane/0.5.0");
  EXPECT_EQ(req.header("Cookie"), "(none)");
  EXPECT_EQ(req.header("Expect"), "(none)");
  const JsonIn body = sent();
  // In this style the system prompt is a member of its own and the user's text is messages[0]; the
  // chat-style tests read the user's text at messages[1].
  EXPECT_EQ(body["system"], std::string(AI_SYSTEM_PROMPT));
  EXPECT_EQ(body["max_tokens"], 700);
  EXPECT_EQ(body["model"], "model-x");
  EXPECT_TRUE(body["messages"][0]["content"].get<std::string>().ends_with("Question: How far along are we?"));
  // The username is not sent.
  EXPECT_EQ(req.body.find("qs.one"), std::string::npos);
}

// A runaway endpoint is cut off at the limit and the user is told why.
TEST_F(AiRequestsTest, AnAnswerOverTheLimitIsCalledTooLong) {
  make_ready(stub.url());
  // The text alone fills the limit, so the JSON around it takes the reply past it.
  EXPECT_EQ(message_of(answered(std::string(kAiAnswerLimit, 'a'), "ai_ask", {{"question", "q"}})),
            "The AI assistant's answer was too long to read (more than 8 MB).");
}

// A cell formatted as a date reaches the model as the date, in either date
// system; a number in the same row, and a time alone, stay numbers.
TEST_F(AiRequestsTest, AnAttachedWorkbookSendsItsDatesAsDates) {
  make_ready(stub.url());
  // A cell's s attribute is an index into this list: s=1 gives format 14, a date, s=2 gives format
  // 22, a date with time, and a cell without s gets the first, General.
  const std::string styles = R"(<cellXfs count="3"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="22"/></cellXfs>)";
  struct Case {
    bool date1904;
    int serial;  // of 2026-03-31
  };
  // The same day has two serials, 1462 apart, because the two date systems start counting on
  // different days.
  for (const Case c : {Case{false, 46112}, Case{true, 44650}}) {
    SCOPED_TRACE(c.serial);
    const std::string s = std::to_string(c.serial);
    // C1 adds .75 of a day, which must come out as 18:00. D1 has the same format but no whole
    // days, so it stays 0.5, and B1 has the serial without a date format and stays a number.
    const std::string row = R"(<row r="1"><c r="A1" s="1"><v>)" + s + R"(</v></c><c r="B1"><v>)" + s +
                            R"(</v></c><c r="C1" s="2"><v>)" + s + R"(.75</v></c><c r="D1" s="2"><v>0.5</v></c></row>)";
    const auto path = dir.path / "dates.xlsx";
    write_zip(path, xlsx_members({{"Dates", row}}, "", styles, c.date1904));
    stub.reply(StubReply{200, chat_answer("ok")});
    ASSERT_EQ(message_of(call("ai_ask", {{"question", "q"}, {"document", path.string()}})), "ok");
    const std::string prompt = sent(stub.requests().size() - 1)["messages"][1]["content"];
    EXPECT_NE(prompt.find("\n[sheet Dates]\n2026-03-31\t" + s + "\t2026-03-31T18:00\t0.5\n"), std::string::npos)
        << prompt;
  }
}

TEST_F(AiRequestsTest, ReadsContractParticularsOrRefusesTheWholeList) {
  make_ready(stub.url());
  const std::string path = document("Retention 5% of each certificate.");
  const std::string none = "The AI assistant did not return a list of particulars.";
  const std::string unreadable = "The AI assistant's list could not be read.";
  struct Case {
    const char* name;
    const char* answer;
    std::string want;  // the result's JSON, or the message
  };
  // Unknown members such as note are dropped, a missing page becomes null, and delay_damages
  // passes here although applying it skips the key. One entry of the wrong type refuses the list
  // as unreadable, with nothing converted: the number 15 is not turned into text. The last two
  // cases get the other message, since no list can be cut out of the answer: one has a brace
  // before the array, one has its brackets the wrong way round.
  const Case cases[] = {
      {"prose around an array",
       R"(Found: [{"key":"retention_pct","label":"Retention","value":"5","page":1,"note":"x"}] done)",
       R"([{"key":"retention_pct","label":"Retention","value":"5","page":1}])"},
      {"an empty list", "[]", "[]"},
      {"no page, and a key outside the ten", R"([{"key":"delay_damages","label":"LDs","value":"1 March 2024"}])",
       R"([{"key":"delay_damages","label":"LDs","value":"1 March 2024","page":null}])"},
      {"a number as value", R"([{"key":"vat_pct","label":"VAT","value":15,"page":3}])", unreadable},
      {"a page as text", R"([{"key":"vat_pct","label":"VAT","value":"15","page":"3"}])", unreadable},
      {"a list inside an object", R"({"particulars":[]})", unreadable},
      {"a brace in the prose first", R"(Use {key} form: [{"key":"a","label":"b","value":"c"}] })", none},
      {"the closer before the opener", "] and then [", none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto e = answered(c.answer, "ai_read_contract", {{"path", path}});
    EXPECT_EQ(testing::is_ok(e) ? e.value.dump() : message_of(e), c.want);
  }
  EXPECT_NE(sent()["messages"][1]["content"].get<std::string>().find("Retention 5% of each certificate."),
            std::string::npos);
}

TEST_F(AiRequestsTest, ReadsBoqRowsIntoAPreview) {
  make_ready(stub.url());
  const std::string path = document("1.1 Excavation m3 10 5.00 50.00");
  // The array comes inside a fenced code block, and the fence must not stop it from being read.
  auto e = answered(
      R"(```json
[{"bill_no":"1","bill_name":"Earthworks","ref":"1.1","description":"Excavation","unit":"m3","qty":"10","rate":"5.00","amount":"50.00","page":1}]
```)",
      "ai_read_boq", {{"path", path}});
  ASSERT_EQ(message_of(e), "ok");
  ASSERT_EQ(e.value["rows"].size(), 1u);
  EXPECT_EQ(e.value["rows"][0]["ref"], "1.1");
  EXPECT_EQ(e.value["findings"][0]["area"], "AI assistant");
  EXPECT_EQ(message_of(answered("No table here.", "ai_read_boq", {{"path", path}})),
            "The AI assistant did not return BOQ rows.");
}

TEST_F(AiRequestsTest, SuggestsARateForAnItem) {
  const int32_t project = add_project("P-1");
  add_member(project, user_id);
  const int32_t bill = add_bill(Bill{.no = "1", .project = project});
  // No other field given here contains 77, so finding it in the prompt would mean that the rate
  // was sent.
  const int32_t item = add_item({.bill = bill, .ref = "1.1", .rate = "77", .description = "Blockwork", .unit = "m2"});
  make_ready(stub.url());
  const JsonIn args = {{"projectId", project}, {"itemId", item}};
  struct Case {
    const char* answer;
    std::string want;
  };
  // The rate comes back as text: the number 125.5 becomes "125.5" and "12.50" keeps its zero. A
  // missing reasoning becomes an empty text, and a thousands comma makes the rate invalid instead
  // of being removed.
  const Case cases[] = {
      {R"({"rate": 125.5, "reasoning": "Typical"})", R"({"rate":"125.5","reasoning":"Typical"})"},
      {R"(Sure: {"rate": "12.50"})", R"({"rate":"12.50","reasoning":""})"},
      {R"({"rate": "1,250.00"})", "The AI assistant's rate is not a number."},
      {"I cannot say.", "The AI assistant did not return a rate."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    auto e = answered(c.answer, "ai_suggest_rate", args);
    EXPECT_EQ(testing::is_ok(e) ? e.value.dump() : message_of(e), c.want);
  }
  // The item's own rate stays home.
  EXPECT_EQ(sent()["messages"][1]["content"].get<std::string>().find("77"), std::string::npos);
  EXPECT_EQ(message_of(call("ai_suggest_rate", {{"projectId", project}, {"itemId", item + 100}})),
            "BOQ item not found.");
}

// The generic setting command can write the stored settings around the save's
// checks; the request checks the endpoint again before the key goes out.
TEST_F(AiRequestsTest, ChecksTheEndpointAgainBeforeEachRequest) {
  make_ready(stub.url());
  // What stands before the @ is user information, so this address leads to example.com over plain
  // http although it begins like a local one. The stub's own port is in it, so a client that
  // misread the host would show up in the stub's requests.
  const std::string forged = R"({"enabled":true,"style":"chat","endpoint":"http://127.0.0.1:)" +
                             std::to_string(stub.port()) +
                             R"(@example.com/","model":"m","maxTokens":100,"hasKey":false,"consent":false})";
  auto set = call("set_user_setting", {{"key", "ai"}, {"valueJson", forged}});
  ASSERT_EQ(message_of(set), "ok");
  // The stored text also says that consent and key are missing, yet the endpoint is what gets
  // refused.
  EXPECT_EQ(message_of(call("ai_ask", {{"question", "q"}})),
            "The endpoint must be an https:// address (or a local address).");
  EXPECT_TRUE(stub.requests().empty());
}

// Four requests waiting on the endpoint hold none of the pool's four
// connections: a command run meanwhile gets one.
TEST_F(AiRequestsTest, AWaitingRequestHoldsNoConnection) {
  make_ready(stub.url());
  std::promise<void> release;
  // Shared because four handler threads wait on it at once, each through its copy of the hold
  // function.
  std::shared_future<void> released = release.get_future().share();
  // The limit is longer than the 20 seconds that wait_for_requests allows, so the requests are
  // still held while the test counts them, and a failed test does not block the stub for good.
  stub.hold_with([released] { released.wait_for(std::chrono::seconds(30)); });
  std::vector<std::future<Envelope>> waiting;
  for (int i = 0; i < 4; ++i) {
    auto done = std::make_shared<std::promise<Envelope>>();
    waiting.push_back(done->get_future());
    dispatch_command(state, "ai_ask", JsonIn{{"question", "q" + std::to_string(i)}},
                     [done](Envelope e) { done->set_value(std::move(e)); });
  }
  // All four must have reached the stub first; otherwise the command below might find a connection
  // free simply because a request had not begun.
  ASSERT_TRUE(stub.wait_for_requests(4));
  EXPECT_EQ(message_of(call("get_ai_settings")), "ok");
  release.set_value();
  for (auto& w : waiting) EXPECT_EQ(message_of(w.get()), "ok");
}

TEST_F(AiRequestsTest, TheKeyReachesNoLogFileAuditRowOrAnswer) {
  std::ostringstream log;
  auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(log);
  // Attached before make_ready, so that anything logged while the assistant is set up lands in
  // this stream as well. It is taken off again before log goes out of scope, as the sink holds a
  // reference to it.
  spdlog::default_logger()->sinks().push_back(sink);
  make_ready(stub.url());
  std::string answers;
  // An endpoint that echoes the key in its answer and in its error.
  for (int status : {200, 401}) {
    stub.reply(StubReply{status, status == 200 ? chat_answer(std::string("echo ") + kKey)
                                               : R"({"error":{"message":"bad )" + std::string(kKey) + R"("}})"});
    answers += call("ai_ask", {{"question", "q"}}).value.dump();
  }
  answers += call("get_ai_settings").value.dump();
  spdlog::default_logger()->sinks().pop_back();
  EXPECT_EQ(answers.find(kKey), std::string::npos) << answers;
  EXPECT_EQ(log.str().find(kKey), std::string::npos);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_events WHERE after LIKE '%' || ?1 || '%'", std::string(kKey)), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM user_settings WHERE value LIKE '%' || ?1 || '%'", std::string(kKey)), 0);
  std::string files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files += std::string(std::istreambuf_iterator<char>(in), {});
  }
  EXPECT_EQ(files.find(kKey), std::string::npos);
  // Shows that the key was in use, without which the searches above would prove nothing.
  EXPECT_EQ(stub.requests().at(0).header("Authorization"), std::string("Bearer ") + kKey);
}

TEST_F(AiRequestsTest, NarratesAnAuditRunFromItsFirstSixtyFindings) {
  const int32_t project = add_project("P-A");
  const int32_t run = insert(
      "INSERT INTO audit_runs (project_id, cutoff, created_at) VALUES (?1, '2026-03-31', '2026-04-01T00:00:00+00:00')",
      project);
  // High findings fall on 0, 15, 30, 45 and 60. The amount is in hundredths, so finding 60 has
  // 6100 and is shown as 61.00.
  for (int i = 0; i < 75; ++i) {
    const bool high = i % 15 == 0;  // five high findings among seventy low ones
    insert(
        "INSERT INTO audit_findings (run_id, audit, severity, amount_at_risk_c, text, fix) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
        run, std::string(high ? "revenue" : "dayworks"), std::string(high ? "high" : "low"), (i + 1) * 100,
        "Finding " + std::to_string(i), std::string(high ? "Claim it" : ""));
  }
  // The settings belong to a user, so this new one starts with the assistant off and has to pass
  // the gate first.
  const int32_t admin = add_user({"boss", {"admin"}});
  start_session(state, admin);
  ASSERT_EQ(message_of(call("get_ai_settings")), "ok");
  EXPECT_EQ(message_of(call("ai_audit_narrative", {{"runId", run}})),
            "The AI assistant is switched off. Switch it on in Tools \u2192 AI assistant settings.");
  keys->put(testing::kKeyService, "boss", kKey);
  ASSERT_EQ(message_of(save(ai_settings_json(true, "chat", stub.url(), "m"))), "ok");
  ASSERT_EQ(message_of(call("accept_ai_consent")), "ok");
  EXPECT_EQ(message_of(call("ai_audit_narrative", {{"runId", run + 1}})), "Audit run not found.");

  auto e = answered("  Word for word, more than two hundred words perhaps.\n", "ai_audit_narrative", {{"runId", run}});
  ASSERT_EQ(message_of(e), "ok");
  EXPECT_EQ(e.value, "  Word for word, more than two hundred words perhaps.\n");  // returned unchanged
  const std::string prompt = sent()["messages"][1]["content"];
  std::vector<std::string> findings;
  for (size_t at = prompt.find("\n- ["); at != std::string::npos; at = prompt.find("\n- [", at + 1))
    findings.push_back(prompt.substr(at + 1, prompt.find('\n', at + 1) - at - 1));
  ASSERT_EQ(findings.size(), 60u);
  // High findings come first, and larger amounts before smaller: finding 60 leads the five high
  // ones, and position 5 is the largest low one, 74. Without a fix the label stays, with nothing
  // after it.
  EXPECT_EQ(findings[0], "- [high] revenue: Finding 60 (at risk 61.00) Fix: Claim it");
  EXPECT_EQ(findings[5], "- [low] dayworks: Finding 74 (at risk 75.00) Fix: ");
  // The prompt lists 55 of the low findings, 60 less the five high ones, but the count still
  // covers all 70.
  EXPECT_NE(prompt.find("\nDayworks: 70 finding(s), "), std::string::npos);  // the full count
  EXPECT_NE(prompt.find("Commercial audit at 2026-03-31."), std::string::npos);
}

}  // namespace
}  // namespace corvane
