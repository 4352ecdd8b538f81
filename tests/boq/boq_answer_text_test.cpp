// Answers written straight to JSON text: the bytes must be those of the
// records' document writers, for awkward texts and for a whole large BoQ sent
// through the dispatcher.
#include <gtest/gtest.h>

#include "domain/boq/records.h"
#include "repo/boq/view.h"
#include "support/boq_fixture.h"

namespace corvane::testing {
namespace {

// What the drivers sent before the text path: the document, dumped with bad bytes replaced.
std::string sent(const Json& doc) { return doc.dump(-1, ' ', false, Json::error_handler_t::replace); }

TEST(AnswerText, TextWriterGivesTheDocumentWritersBytes) {
  const std::string texts[] = {
      "",
      "plain",
      "quote \" backslash \\ slash /",
      std::string("controls \b\f\n\r\t \x01\x1f \x7f", 22),
      std::string("nul \0 inside", 12),
      "Arabic \xd8\xae\xd8\xb1\xd8\xb3\xd8\xa7\xd9\x86\xd8\xa9, euro \xe2\x82\xac, emoji \xf0\x9f\x8f\x97",
      "not UTF-8 \xff\xfe ends \xc3",        // stray bytes and a cut sequence
      "overlong \xc0\xaf and \xe0\x80\xaf",  // never well-formed
      "surrogate \xed\xa0\x80 high",         // encoded surrogate
      "beyond \xf4\x90\x80\x80 U+10FFFF",    // past the last code point
      "cut at the end \xe2\x82",
  };
  for (const auto& t : texts) {
    ItemRow item;
    item.id = 7;
    item.description = t;
    item.reference = t;
    item.budget = t;
    item.parent_id = -3;
    item.codes = {{t, 1}, {"2", -2147483647 - 1}};
    item.udf = {{"4", t}};
    BoqPatch patch;
    patch.items = {item, ItemRow{}};
    patch.removed = {1, 2};
    patch.duplicates = {{t, {7, 8}}};
    patch.bills = {BillRow{.rule = IdRuleDto{"A", "-", 3, 1, 1}}, BillRow{}};
    EXPECT_EQ(to_json_text(patch), sent(to_json_value(patch))) << t;
    EXPECT_EQ(to_json_text(t), sent(Json(t))) << t;
  }
  EXPECT_EQ(to_json_text(BoqPatch{}), sent(to_json_value(BoqPatch{})));
}

class LargeBoqAnswer : public BoqFixture {};

TEST_F(LargeBoqAnswer, LoadBoqSendsTheSameBytesAsTheDocumentOnTwentyThousandItems) {
  // 20 bills of 1,000 items: two levels of summaries over priced items, with
  // texts that need escaping or replacing here and there.
  auto conn = workspace_connection(state);
  ASSERT_TRUE(conn.ok());
  Connection& c = conn.value().get();
  std::vector<int32_t> bills;
  for (int b = 1; b <= 20; ++b) bills.push_back(add_bill(std::to_string(b).c_str(), b));
  {
    auto tx = Transaction::immediate(c);
    ASSERT_TRUE(tx.ok());
    const std::string now = now_timestamp();
    int n = 0;
    auto add = [&](int32_t bill, std::optional<int64_t> parent, bool summary, const std::string& text) {
      ++n;
      EXPECT_TRUE(c.execute("INSERT INTO boq_items (uuid, project_id, bill_id, parent_id, ref, description, unit, "
                            "qty_s, rate_s, sort, is_summary, created_at, updated_at) "
                            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'm3', ?7, ?8, ?9, ?10, ?11, ?11)",
                            new_ulid(), project, bill, parent, std::to_string(n), text, (n % 113) * 12345,
                            (n % 37) * 50005, n, summary, now)
                      .ok());
      return c.last_insert_rowid();
    };
    for (int32_t bill : bills) {
      for (int top = 0; top < 10; ++top) {
        const int64_t s1 = add(bill, std::nullopt, true, "Substructure");
        for (int mid = 0; mid < 9; ++mid) {
          const int64_t s2 = add(bill, s1, true, "Concrete works");
          for (int leaf = 0; leaf < 10; ++leaf) {
            std::string text = "Concrete grade C" + std::to_string(n % 50) + " in \"bases\"";
            if (n % 97 == 0) text += "\ttabbed\nand broken \xd8\xae";
            if (n % 991 == 0) text += " bad \xff byte";
            add(bill, s2, false, text);
          }
        }
      }
    }
    ASSERT_TRUE(tx->commit().ok());
    ASSERT_EQ(n, 20000);
  }

  const JsonIn args = {{"projectId", project}};
  const std::string text = call_command_text(state, "load_boq", args);

  auto view = build_boq_view(c, admin, project);
  ASSERT_TRUE(view.ok());
  EXPECT_EQ(view->items.size(), 20000u);
  Envelope doc{Envelope::Kind::Ok, to_json_value(*view)};
  const std::string expected = sent(std::move(doc).to_json());
  ASSERT_EQ(text.size(), expected.size());
  EXPECT_TRUE(text == expected);

  // The tests' own path reads the same text back into the same document.
  EXPECT_EQ(sent(call("load_boq", args).to_json()), expected);
}

TEST_F(LargeBoqAnswer, RefusalsAndRejectionsKeepTheirText) {
  const JsonIn other = {{"projectId", project + 100}};
  const Envelope refused = call("load_boq", other);
  EXPECT_EQ(refused.kind, Envelope::Kind::Error);
  EXPECT_EQ(call_command_text(state, "load_boq", other), sent(Envelope(refused).to_json()));
  EXPECT_EQ(call_command_text(state, "load_boq", {{"projectId", "x"}}),
            sent(call("load_boq", {{"projectId", "x"}}).to_json()));
  EXPECT_EQ(call_command_text(state, "no_such_command", JsonIn::object()),
            sent(Json{{"rejected", not_found_text("no_such_command")}}));
}

}  // namespace
}  // namespace corvane::testing
