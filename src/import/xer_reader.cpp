/*
 * Reads a schedule export line by line and keeps only the tables and fields that xer_tables()
 * lists. LineReader hands read_xer one raw line at a time, and the marker at the start of the line
 * decides what happens. "%T" picks the current table, "%F" turns its header into the column
 * positions to keep, and "%R" copies those positions into a row, so the three must come in that
 * order. Bytes are decoded per line, after the markers have been matched on the raw text. A read
 * error, a cancel or a missing TASK row ends in an error instead of a partial file.
 */
#include "import/xer_reader.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "util/text.h"

namespace corvane {
namespace {

// Windows-1252's 0x80..0x9F; its five unassigned bytes keep their code point.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// How many lines pass between two progress calls, which are also the only points where a cancel is
// noticed.
constexpr size_t kProgressLines = 20'000;
constexpr int kReadingShare = 60;

// Pulls lines (up to and including LF) out of the source through one buffer.
class LineReader {
 public:
  // Holds the source by reference, so the source must outlive the reader.
  explicit LineReader(ByteSource& source) : source_(source), buf_(kXerReadBuffer) {}

  // Fills `line` with the next line; false at the end or on an error.
  bool next(std::string& line, size_t& consumed, std::optional<std::string>& error) {
    line.clear();
    consumed = 0;
    for (;;) {
      // The buffer is refilled only once it is used up, so a line longer than the buffer, or one
      // that crosses its end, is built up in `line` over several passes.
      if (pos_ == len_) {
        std::string err;
        size_t got = 0;
        if (!source_.read(buf_.data(), buf_.size(), got, err)) {
          error = "Cannot read the file: " + err;
          return false;
        }
        pos_ = 0;
        len_ = got;
        // At the end of the source a last line without LF still counts as a line. The call after
        // it reads again, gets 0 bytes with nothing consumed, and answers false.
        if (got == 0) return consumed > 0;
      }
      const char* start = buf_.data() + pos_;
      const size_t avail = len_ - pos_;
      const void* lf = std::memchr(start, '\n', avail);
      const size_t take = lf ? static_cast<size_t>(static_cast<const char*>(lf) - start) + 1 : avail;
      line.append(start, take);
      pos_ += take;
      consumed += take;
      if (lf) return true;
    }
  }

 private:
  ByteSource& source_;
  std::vector<char> buf_;
  size_t pos_ = 0;
  size_t len_ = 0;
};

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Scales the bytes read to 0..60: 50 of 200 bytes give 50 * 60 / 200 = 15. A total of 0 is taken
// as 1, which avoids a division by zero, and the cap holds when the source is longer than the
// total given.
uint8_t reading_percent(uint64_t consumed, uint64_t total) {
  const uint64_t p = consumed * kReadingShare / std::max<uint64_t>(total, 1);
  return static_cast<uint8_t>(std::min<uint64_t>(p, kReadingShare));
}

// Splits at every TAB; adjacent TABs give empty pieces, a final TAB a final one.
void split_tabs(std::string_view text, std::vector<std::string_view>& out) {
  out.clear();
  size_t start = 0;
  for (;;) {
    size_t tab = text.find('\t', start);
    if (tab == std::string_view::npos) {
      out.push_back(text.substr(start));
      return;
    }
    out.push_back(text.substr(start, tab - start));
    start = tab + 1;
  }
}

struct Spec {
  const XerTableSpec* spec = nullptr;
  // Needs `spec` to be set. The match is exact, including case.
  bool keeps(std::string_view field) const {
    return std::find(spec->fields.begin(), spec->fields.end(), field) != spec->fields.end();
  }
};

}  // namespace

const std::vector<XerTableSpec>& xer_tables() {
  // Built once and never changed, so read_xer can hold pointers to its elements and views of their
  // names.
  static const std::vector<XerTableSpec> tables = {
      {"PROJECT",
       {"proj_id", "proj_short_name", "last_recalc_date", "plan_start_date", "plan_end_date", "scd_end_date"}},
      {"PROJWBS", {"wbs_id", "proj_id", "parent_wbs_id", "wbs_short_name", "wbs_name", "seq_num", "proj_node_flag"}},
      {"TASK",
       {"task_id",
        "proj_id",
        "wbs_id",
        "clndr_id",
        "task_code",
        "task_name",
        "task_type",
        "status_code",
        "phys_complete_pct",
        "total_float_hr_cnt",
        "target_drtn_hr_cnt",
        "remain_drtn_hr_cnt",
        "act_start_date",
        "act_end_date",
        "early_start_date",
        "early_end_date",
        "late_start_date",
        "late_end_date",
        "target_start_date",
        "target_end_date",
        "cstr_type",
        "cstr_date"}},
      {"TASKPRED", {"task_id", "pred_task_id", "pred_type", "lag_hr_cnt"}},
      {"ACTVTYPE", {"actv_code_type_id", "actv_code_type"}},
      {"ACTVCODE", {"actv_code_id", "actv_code_type_id", "short_name", "actv_code_name"}},
      {"TASKACTV", {"task_id", "actv_code_type_id", "actv_code_id"}},
      {"TASKRSRC", {"task_id", "target_cost", "target_start_date", "target_end_date"}},
      {"CALENDAR", {"clndr_id", "clndr_name", "day_hr_cnt"}},
  };
  return tables;
}

// The choice is made for the whole of `bytes`: one invalid sequence makes every high byte in it
// read as Windows-1252. Byte 0x80 then becomes U+20AC, and byte 0xE9 becomes U+00E9.
std::string decode_xer_text(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
    } else if (b < 0xA0) {
      append_utf8(out, kCp1252High[b - 0x80]);
    } else {
      // From 0xA0 up, Windows-1252 and Unicode share the same numbers, so the byte is the code
      // point.
      append_utf8(out, static_cast<char32_t>(b));
    }
  }
  return out;
}

Result<XerFile> read_xer(std::unique_ptr<ByteSource> source, uint64_t total_size, const XerProgress& progress) {
  // The source is closed when this returns, whatever the outcome.
  std::unique_ptr<ByteSource> owned = std::move(source);
  std::unordered_map<std::string_view, const XerTableSpec*> lookup;
  for (const auto& t : xer_tables()) lookup.emplace(t.name, &t);

  XerFile file;
  bool header = false;
  const XerTableSpec* current = nullptr;
  std::string current_name;
  // The positions of the kept columns in the file's own "%F" line, in the same order as the
  // table's `fields`.
  std::vector<size_t> selection;
  uint64_t lines = 0;
  uint64_t consumed = 0;

  LineReader reader(*owned);
  std::string line;
  line.reserve(4096);
  std::vector<std::string_view> pieces;
  std::optional<std::string> error;
  size_t got = 0;
  while (reader.next(line, got, error)) {
    ++lines;
    consumed += got;
    if (lines % kProgressLines == 0 && progress && progress(reading_percent(consumed, total_size))) {
      return CommandError::invalid("Cancelled");
    }
    size_t end = line.size();
    while (end > 0 && (line[end - 1] == '\r' || line[end - 1] == '\n')) --end;
    std::string_view text(line.data(), end);
    if (text.empty()) continue;
    // A UTF-8 byte order mark would hide the marker behind it, so it is cut off, on the first line
    // only.
    if (lines == 1 && starts_with(text, "\xEF\xBB\xBF")) {
      text.remove_prefix(3);
      if (text.empty()) continue;
    }
    if (starts_with(text, "ERMHDR")) {
      // Lets a file that has a header but no kept table report missing activities, not a wrong
      // file type.
      header = true;
      continue;
    }
    if (starts_with(text, "%T\t")) {
      const std::string name(trim_ws(decode_xer_text(text.substr(3))));
      auto it = lookup.find(name);
      // An unlisted table sets this to null, and its "%F" and "%R" lines are then passed over
      // until the next "%T".
      current = it == lookup.end() ? nullptr : it->second;
      current_name = current ? std::string(current->name) : std::string();
      selection.clear();
      continue;
    }
    if (!current) continue;
    if (starts_with(text, "%F\t")) {
      // Must stay alive through the loop below, as `pieces` only points into it.
      const std::string decoded = decode_xer_text(text.substr(3));
      split_tabs(decoded, pieces);
      XerTable table;
      selection.clear();
      const Spec spec{current};
      for (size_t i = 0; i < pieces.size(); ++i) {
        std::string_view name = trim_ws(pieces[i]);
        if (!spec.keeps(name)) continue;
        selection.push_back(i);
        table.fields.emplace_back(name);
      }
      // A second "%F" for the same table replaces it, along with the rows read so far.
      file[current_name] = std::move(table);
      continue;
    }
    if (starts_with(text, "%R\t")) {
      auto it = file.find(current_name);
      if (it == file.end()) continue;  // no "%F" yet
      std::string_view bytes = text.substr(3);
      // Declared outside the branch because `bytes` and `pieces` may point into it until the row
      // is copied. Valid UTF-8 is split straight from the line without a copy.
      std::string decoded;
      if (!is_valid_utf8(bytes)) {
        decoded = decode_xer_text(bytes);
        bytes = decoded;
      }
      split_tabs(bytes, pieces);
      std::vector<std::string> row;
      row.reserve(selection.size());
      // Each row gets exactly one value per kept field. With positions {0, 2}, a record of two
      // pieces gives its first piece and an empty text, and pieces beyond the selection are
      // dropped.
      for (size_t pos : selection) row.emplace_back(pos < pieces.size() ? pieces[pos] : std::string_view());
      it->second.rows.push_back(std::move(row));
      continue;
    }
    if (starts_with(text, "%E")) break;
  }
  // Comes first, since a failed read ends the loop just like the end of the file does and would
  // otherwise pass for a complete one.
  if (error) return CommandError::invalid(*error);
  if (file.empty() && !header) return CommandError::invalid("This is not a schedule (XER) file.");
  auto task = file.find("TASK");
  if (task == file.end() || task->second.rows.empty()) {
    return CommandError::invalid("The schedule (XER file) has no activities.");
  }
  // The closing report; its answer is ignored, so a stop asked for here no longer cancels.
  if (progress) progress(reading_percent(consumed, total_size));
  return file;
}

}  // namespace corvane
