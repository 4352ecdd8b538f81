// The XER reader on texts arranged byte by byte: markers, tables and fields
// kept, line ends, encodings, failures and progress.
#include <gtest/gtest.h>

#include <cstring>

#include "import/xer_reader.h"
#include "support/schedule_fixture.h"

namespace corvane {
namespace {

using testing::xer_line;
using testing::xer_tasks;

// Feeds byte strings to read_xer from memory and checks the tables, fields, rows, decoded text,
// messages and progress reports that come back. StringSource hands out at most seven bytes a call
// and can be told to fail after its first piece. read() wraps a string in such a source with a
// callback that records each report, and failure() reduces the result to a message or "ok", so
// that refusals fit in a table. The tests share no state, since each builds its own text and
// source.
class StringSource : public ByteSource {
 public:
  explicit StringSource(std::string bytes, bool fail = false) : bytes_(std::move(bytes)), fail_(fail) {}
  bool read(char* buf, size_t n, size_t& got, std::string& error) override {
    // The first call succeeds even with fail_ set, so the error strikes in mid-file rather than on
    // opening.
    if (fail_ && pos_ > 0) {
      error = "Input/output error";
      return false;
    }
    // Small pieces, so lines cross buffer refills.
    got = std::min({n, bytes_.size() - pos_, size_t{7}});
    // Once pos_ reaches the size, got is 0 and the call still returns true: that is the end of
    // input, while false means a failure.
    std::memcpy(buf, bytes_.data() + pos_, got);
    pos_ += got;
    return true;
  }

 private:
  std::string bytes_;
  size_t pos_ = 0;
  bool fail_;
};

// The n-th report asks for a stop when stop_at is n, after it has been recorded. The default -1
// never equals a size, and without `calls` no stop is asked for.
Result<XerFile> read(const std::string& bytes, std::vector<int>* calls = nullptr, int stop_at = -1) {
  return read_xer(std::make_unique<StringSource>(bytes), bytes.empty() ? 1 : bytes.size(), [&](uint8_t p) {
    if (calls) calls->push_back(p);
    return calls && static_cast<int>(calls->size()) == stop_at;
  });
}

std::string failure(const std::string& bytes) {
  auto r = read(bytes);
  return r.ok() ? "ok" : r.error().message;
}

TEST(XerReader, RefusesWhatIsNoScheduleOrHasNoActivities) {
  const std::string no_activities = "The schedule (XER file) has no activities.";
  const std::string not_xer = "This is not a schedule (XER) file.";
  // "ERMHDR" alone is enough to be taken for a schedule, which then fails for want of activities.
  // Without it, a TASK table needs a "%F" and a row after it. The UTF-16 case passes its length,
  // 8, because its zero bytes would otherwise cut the string short.
  struct Case {
    const char* what;
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"empty", "", not_xer},
      {"another kind of file", "name,qty\nA,1\n", not_xer},
      {"UTF-16 text", std::string("\xFF\xFE%\0T\0\t\0", 8), not_xer},
      {"header only", "ERMHDR\t19.12\n", no_activities},
      {"TASK without rows", "ERMHDR\n" + xer_line("%T", {"TASK"}) + xer_line("%F", {"task_id"}), no_activities},
      {"TASK rows before its fields only", xer_line("%T", {"TASK"}) + xer_line("%R", {"1"}), not_xer},
      {"no header but TASK rows", xer_line("%T", {"TASK"}) + xer_line("%F", {"task_id"}) + xer_line("%R", {"1"}), "ok"},
  };
  for (const auto& c : cases) EXPECT_EQ(failure(c.bytes), c.expected) << c.what;
}

TEST(XerReader, KeepsOnlyListedTablesAndFieldsInFileOrder) {
  const std::string text =
      "\xEF\xBB\xBF"
      "ERMHDR\t8.0\r\n" +
      xer_line("%T", {"CURRTYPE"}) + xer_line("%F", {"curr_id"}) + xer_line("%R", {"1"}) + xer_line("%E", {}) +
      xer_line("%T", {"TASK  "}) + xer_line("%F", {"task_name", "extra", " task_id  "}) + "%R\tDig\tx\t1\r\n" +
      xer_line("%R", {"Short"}) + "\r\n" + xer_line("%R", {" padded ", "", "2", "beyond"}) + "%R\tLast\t\t3";
  auto r = read(text);
  ASSERT_TRUE(r.ok()) << r.error().message;
  ASSERT_EQ(r->size(), 1u);  // CURRTYPE is not kept; its "%E" ends nothing
  const XerTable& task = r->at("TASK");
  // Table and field names lose the spaces around them, as " task_id  " does, while values such as
  // " padded " keep theirs.
  EXPECT_EQ(task.fields, (std::vector<std::string>{"task_name", "task_id"}));
  // Columns 0 and 2 are picked, so "Dig, x, 1" gives {"Dig", "1"}. A short row is filled with "",
  // values beyond the fields are dropped, a blank line adds no row, and the last line counts
  // without a line end.
  EXPECT_EQ(task.rows,
            (std::vector<std::vector<std::string>>{{"Dig", "1"}, {"Short", ""}, {" padded ", "2"}, {"Last", "3"}}));
}

TEST(XerReader, MarkersAreBytesAndEndsAndRepeatsFollowTheirRules) {
  // A BOM on a later line, and "%T" without a TAB, match nothing.
  const std::string text = xer_line("%T", {"TASK"}) + xer_line("%F", {"task_id"}) + xer_line("%R", {"1"}) +
                           "\xEF\xBB\xBF" + xer_line("%T", {"PROJECT"}) + "%TPROJECT\n" + xer_line("%R", {"2"}) +
                           xer_line("%T", {"TASK"}) + xer_line("%R", {"3"}) + xer_line("%T", {"CALENDAR"}) +
                           xer_line("%F", {"clndr_id"}) + xer_line("%R", {"7"}) + xer_line("%T", {"TASK"}) +
                           xer_line("%E", {}) + xer_line("%T", {"PROJECT"}) + xer_line("%F", {"proj_id"});
  auto r = read(text);
  ASSERT_TRUE(r.ok()) << r.error().message;
  // TASK's second occurrence has no "%F": its row is empty and joins the first's.
  EXPECT_EQ(r->at("TASK").rows, (std::vector<std::vector<std::string>>{{"1"}, {"2"}, {}}));
  EXPECT_EQ(r->at("CALENDAR").rows.size(), 1u);
  EXPECT_EQ(r->count("PROJECT"), 0u);  // after the "%E" of a kept table

  // A table read twice keeps what follows its last "%F".
  auto twice =
      read(xer_tasks({{"1", "a"}}) + xer_line("%T", {"TASK"}) + xer_line("%F", {"task_id"}) + xer_line("%R", {"9"}));
  ASSERT_TRUE(twice.ok());
  // The second "%F" drops row "1", whereas the repeated TASK above had no "%F" and added to the
  // rows.
  EXPECT_EQ(twice->at("TASK").rows, (std::vector<std::vector<std::string>>{{"9"}}));
}

TEST(XerReader, DecodesEachLineOnItsOwn) {
  // The literals are split after \xE7 because the letters "ade" are hex digits and would join the
  // escape.
  const std::string text = "ERMHDR\n" + xer_line("%T", {"TASK"}) + xer_line("%F", {"task_id", "task_name"}) +
                           "%R\t1\tCost \x80 5\n" + "%R\t2\tB\xC3\xA9ton\n" +
                           "%R\t3\tFa\xE7"
                           "ade \x81\x8D\x8F\x90\x9D\n";
  auto r = read(text);
  ASSERT_TRUE(r.ok());
  const auto& rows = r->at("TASK").rows;
  // A lone 0x80 is not valid UTF-8, so this line is read as Windows-1252, where it is the euro
  // sign, E2 82 AC in UTF-8.
  EXPECT_EQ(rows[0][1], "Cost \xE2\x82\xAC 5");
  EXPECT_EQ(rows[1][1], "B\xC3\xA9ton");
  // The five bytes that Windows-1252 leaves without a character become the control codes of the
  // same number: 0x81 gives C2 81.
  EXPECT_EQ(rows[2][1],
            "Fa\xC3\xA7"
            "ade \xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D");
  EXPECT_EQ(decode_xer_text("\x93q\x94"), "\xE2\x80\x9Cq\xE2\x80\x9D");
}

TEST(XerReader, ReportsProgressEveryTwentyThousandLinesAndStopsWhenAsked) {
  std::string big = xer_tasks({});  // three lines, then rows up to line 45,000
  for (int i = 0; i < 45'000 - 3; ++i) big += "%R\t" + std::to_string(i) + "\tx\n";
  std::vector<int> calls;
  ASSERT_TRUE(read(big, &calls).ok());
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_LT(calls[0], calls[1]);
  EXPECT_EQ(calls[2], 60);

  calls.clear();
  EXPECT_EQ(read("ERMHDR\n" + std::string(45'000, '\n'), &calls).error().message,
            "The schedule (XER file) has no activities.");
  EXPECT_EQ(calls.size(), 2u);  // a refused file gets no final report

  // stop_at is compared with the size of the vector, so old entries would keep the first report
  // from matching.
  calls.clear();
  EXPECT_EQ(read(big, &calls, 1).error().message, "Cancelled");
  EXPECT_EQ(calls.size(), 1u);
}

TEST(XerReader, AReadErrorEndsWithItsText) {
  auto r = read_xer(std::make_unique<StringSource>(xer_tasks({{"1", "a"}}), true), 10, nullptr);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "Cannot read the file: Input/output error");
}

}  // namespace
}  // namespace corvane
