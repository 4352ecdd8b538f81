// Find and replace in item texts.
//
// Lower-casing may change a text's length (one character can lower-case to
// several), so the case-insensitive search runs on a lowered copy that keeps,
// for every lowered code point, the source character it came from; matches
// are carried back through that map to byte ranges of the cell itself.
#include "repo/boq/find_replace.h"

#include <unicode/utf8.h>

#include <array>
#include <utility>
#include <vector>

#include "repo/boq/edits.h"
#include "repo/boq/view.h"
#include "util/text.h"

namespace corvane {
namespace {

struct Lowered {
  std::u32string text;             // the lowered code points
  std::vector<size_t> source;      // for each, the index of its source character
  std::vector<size_t> byte_start;  // byte offset of each source character, plus the end
};

bool is_ascii(std::string_view s) {
  for (unsigned char c : s) {
    if (c >= 0x80) return false;
  }
  return true;
}

Lowered lower_with_map(std::string_view cell) {
  Lowered out;
  const auto* p = reinterpret_cast<const uint8_t*>(cell.data());
  const auto n = static_cast<int32_t>(cell.size());
  int32_t i = 0;
  std::u32string joined;
  std::vector<size_t> source;
  size_t index = 0;
  const bool ascii = is_ascii(cell);
  while (i < n) {
    out.byte_start.push_back(static_cast<size_t>(i));
    UChar32 c;
    U8_NEXT(p, i, n, c);
    const char32_t cp = c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
    if (ascii) {
      joined.push_back(cp >= U'A' && cp <= U'Z' ? cp + 32 : cp);
      source.push_back(index);
    } else {
      std::string one;
      append_utf8(one, cp);
      for (char32_t l : decode_utf8(to_lower_full(one))) {
        joined.push_back(l);
        source.push_back(index);
      }
    }
    ++index;
  }
  out.byte_start.push_back(cell.size());
  if (!ascii) {
    // Lowering the whole text applies the context rules (final sigma); they
    // swap one code point for another, so the map still lines up.
    std::u32string whole = decode_utf8(to_lower_full(cell));
    if (whole.size() == joined.size()) joined = std::move(whole);
  }
  out.text = std::move(joined);
  out.source = std::move(source);
  return out;
}

std::optional<std::string> replace_folded(std::string_view cell, std::string_view find, std::string_view replace) {
  const Lowered low = lower_with_map(cell);
  const std::u32string needle = decode_utf8(to_lower_full(find));
  if (needle.empty()) return std::nullopt;
  std::string out;
  size_t copied = 0;  // source characters copied or replaced so far
  size_t pos = 0;
  bool any = false;
  while (pos < low.text.size()) {
    const size_t hit = low.text.find(needle, pos);
    if (hit == std::u32string::npos) break;
    // A match that covers part of a character's lowered form takes the
    // whole character; one that starts inside a character already replaced
    // is skipped, so matches never overlap in the cell.
    const size_t first = low.source[hit];
    const size_t last = low.source[hit + needle.size() - 1] + 1;
    if (first < copied) {
      pos = hit + 1;
      continue;
    }
    out.append(cell.substr(low.byte_start[copied], low.byte_start[first] - low.byte_start[copied]));
    out.append(replace);
    copied = last;
    any = true;
    pos = hit + needle.size();
  }
  if (!any) return std::nullopt;
  out.append(cell.substr(low.byte_start[copied]));
  return out;
}

std::optional<std::string> replace_exact(std::string_view cell, std::string_view find, std::string_view replace) {
  std::string out;
  size_t pos = 0;
  bool any = false;
  for (;;) {
    const size_t hit = cell.find(find, pos);
    if (hit == std::string_view::npos) break;
    out.append(cell.substr(pos, hit - pos));
    out.append(replace);
    pos = hit + find.size();
    any = true;
  }
  if (!any) return std::nullopt;
  out.append(cell.substr(pos));
  return out;
}

const std::string* field_text(const ItemRow& item, std::string_view key) {
  if (key == "description") return &item.description;
  if (key == "ref") return &item.reference;
  if (key == "unit") return &item.unit;
  if (key == "section") return &item.section;
  if (key == "remarks") return &item.remarks;
  if (key == "activityCode") return &item.activity_code;
  return nullptr;
}

}  // namespace

std::optional<std::string> replace_in_cell(std::string_view cell, std::string_view find, std::string_view replace,
                                           bool match_case, bool whole_cell) {
  if (find.empty()) return std::nullopt;
  if (whole_cell) {
    const bool equal = match_case ? cell == find : to_lower_full(cell) == to_lower_full(find);
    if (!equal) return std::nullopt;
    return std::string(replace);
  }
  return match_case ? replace_exact(cell, find, replace) : replace_folded(cell, find, replace);
}

Result<ReplaceResult> find_replace_boq(Connection& conn, const Session& session, int32_t project_id,
                                       int32_t expected_version, const FindReplace& request) {
  CVZ_TRY_STATUS(require_module_access(conn, session, WindowKey::Boq, Access::Write, true, project_id));
  CVZ_TRY_ASSIGN(LoadedItems items, load_item_rows(conn, project_id, request.item_ids));
  std::vector<CellEdit> edits;
  for (const auto& item : items.rows) {
    for (const auto& key : request.fields) {
      const std::string* current = field_text(item, key);
      if (!current) return CommandError::invalid("Unknown field.");
      auto next = replace_in_cell(*current, request.find, request.replace, request.match_case, request.whole_cell);
      if (!next || *next == *current) continue;
      edits.push_back(CellEdit{item.id, key, std::move(*next)});
    }
  }
  CVZ_TRY_ASSIGN(BoqView view, apply_cell_edits_and_reload(conn, session, project_id, expected_version, edits));
  return ReplaceResult{static_cast<int32_t>(edits.size()), std::move(view)};
}

}  // namespace corvane
