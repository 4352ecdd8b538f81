// Find and replace in item texts.
//
// Lower-casing may change a text's length (one character can lower-case to
// several), so the case-insensitive search runs on a lowered copy that keeps,
// for every lowered code point, the source character it came from; matches
// are carried back through that map to byte ranges of the cell itself.
#include "repo/boq/find_replace.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <span>
#include <utility>
#include <vector>

#include "repo/boq/edits.h"
#include "repo/common/checks.h"
#include "repo/common/rows.h"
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

std::optional<std::string> replace_folded(std::string_view cell, std::u32string_view needle, std::string_view replace) {
  if (needle.empty()) return std::nullopt;
  const Lowered low = lower_with_map(cell);
  std::string out;
  size_t copied = 0;  // source characters copied or replaced so far
  size_t pos = 0;
  bool any = false;
  while (pos < low.text.size()) {
    const size_t hit = std::u32string_view(low.text).find(needle, pos);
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

// Replaces every match of `needle` in `haystack` by `replace` in the cell;
// the haystack is the cell itself or a copy lowered byte for byte, so a match
// is the same byte range in both.
std::optional<std::string> replace_ranges(std::string_view cell, std::string_view haystack, std::string_view needle,
                                          std::string_view replace) {
  size_t hit = haystack.find(needle);
  if (hit == std::string_view::npos) return std::nullopt;
  std::string out;
  size_t pos = 0;
  while (hit != std::string_view::npos) {
    out.append(cell.substr(pos, hit - pos));
    out.append(replace);
    pos = hit + needle.size();
    hit = haystack.find(needle, pos);
  }
  out.append(cell.substr(pos));
  return out;
}

std::optional<std::string> replace_exact(std::string_view cell, std::string_view find, std::string_view replace) {
  return replace_ranges(cell, cell, find, replace);
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// An ASCII cell lowers byte for byte, so its lowered copy maps each byte to
// itself and matches are byte ranges of the cell as they stand.
std::optional<std::string> replace_folded_ascii(std::string_view cell, std::string_view needle,
                                                std::string_view replace, std::string& lowered) {
  lowered.assign(cell);
  for (char& c : lowered) c = ascii_lower(c);
  return replace_ranges(cell, lowered, needle, replace);
}

bool equal_ascii_folded(std::string_view cell, std::string_view lowered) {
  if (cell.size() != lowered.size()) return false;
  for (size_t k = 0; k < cell.size(); ++k) {
    if (ascii_lower(cell[k]) != lowered[k]) return false;
  }
  return true;
}

// The item text columns find and replace reaches, by the field names the
// window sends; only these names ever reach the SELECT text.
struct TextField {
  std::string_view key;
  std::string_view column;
};
constexpr std::array<TextField, 6> kTextFields = {{
    {"description", "description"},
    {"ref", "ref"},
    {"unit", "unit"},
    {"section", "section"},
    {"remarks", "remarks"},
    {"activityCode", "activity_code"},
}};

// The index of the field in kTextFields, or none for a field replace does not reach.
std::optional<size_t> text_field(std::string_view key) {
  for (size_t k = 0; k < kTextFields.size(); ++k) {
    if (kTextFields[k].key == key) return k;
  }
  return std::nullopt;
}

// An item's searched texts, indexed as kTextFields; the others stay empty.
struct ItemTexts {
  int32_t id = 0;
  std::array<std::string, kTextFields.size()> text;
};

struct TextsKey {
  int64_t bill_sort, bill_id, sort, id;
  auto operator<=>(const TextsKey&) const = default;
};

// The searched texts of the live items of the project's live bills (of the
// listed ones only, when some are listed), in view order, which is the order
// their edits are made and logged in.
Result<std::vector<ItemTexts>> load_item_texts(Connection& conn, int32_t project_id, std::span<const int32_t> ids,
                                               const std::vector<size_t>& wanted) {
  std::string sql = "SELECT i.id, b.sort, i.bill_id, i.sort";
  for (size_t k : wanted) sql += ", i." + std::string(kTextFields[k].column);
  sql +=
      " FROM boq_items i JOIN bills b ON b.id = i.bill_id "
      "WHERE i.project_id = ?1 AND i.deleted_at IS NULL AND b.deleted_at IS NULL";
  if (!ids.empty()) sql += " AND i.id IN (SELECT value FROM json_each(?2))";
  auto st = conn.query(sql, project_id);
  if (!st.ok()) return std::move(st).error();
  if (!ids.empty()) {
    std::string list = "[";
    for (size_t k = 0; k < ids.size(); ++k) {
      if (k) list.push_back(',');
      list += std::to_string(ids[k]);
    }
    list.push_back(']');
    st->bind(2, list);
  }
  std::vector<ItemTexts> items;
  std::vector<TextsKey> keys;
  CVZ_TRY_STATUS(for_each_row(*st, [&]() -> Status {
    ItemTexts& item = items.emplace_back();
    CVZ_TRY_ASSIGN(item.id, st->checked_int32(0));
    CVZ_TRY_ASSIGN(const int32_t bill_id, st->checked_int32(2));
    CVZ_TRY_ASSIGN(const int32_t sort, st->checked_int32(3));
    for (size_t c = 0; c < wanted.size(); ++c) item.text[wanted[c]] = st->text(static_cast<int>(4 + c));
    keys.push_back({st->int64(1), bill_id, sort, item.id});
    return {};
  }));
  std::vector<uint32_t> order(items.size());
  for (uint32_t k = 0; k < order.size(); ++k) order[k] = k;
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
  std::vector<ItemTexts> sorted;
  sorted.reserve(items.size());
  for (uint32_t k : order) sorted.push_back(std::move(items[k]));
  return sorted;
}

}  // namespace

CellReplacer::CellReplacer(std::string_view find, std::string_view replace, bool match_case, bool whole_cell)
    : find_(find), replace_(replace), match_case_(match_case), whole_cell_(whole_cell) {
  if (!match_case_) {
    lowered_find_ = to_lower_full(find_);
    needle_ = decode_utf8(lowered_find_);
  }
}

std::optional<std::string> CellReplacer::operator()(std::string_view cell) {
  if (find_.empty()) return std::nullopt;
  if (whole_cell_) {
    const bool equal = match_case_      ? cell == find_
                       : is_ascii(cell) ? equal_ascii_folded(cell, lowered_find_)
                                        : to_lower_full(cell) == lowered_find_;
    if (!equal) return std::nullopt;
    return replace_;
  }
  if (match_case_) return replace_exact(cell, find_, replace_);
  // An ASCII cell lowers to ASCII, which a needle with any other character never matches.
  if (is_ascii(cell)) {
    if (lowered_find_.empty() || !is_ascii(lowered_find_)) return std::nullopt;
    return replace_folded_ascii(cell, lowered_find_, replace_, scratch_);
  }
  return replace_folded(cell, needle_, replace_);
}

std::optional<std::string> replace_in_cell(std::string_view cell, std::string_view find, std::string_view replace,
                                           bool match_case, bool whole_cell) {
  return CellReplacer(find, replace, match_case, whole_cell)(cell);
}

Result<ReplaceResult> find_replace_boq(Connection& conn, const Session& session, int32_t project_id,
                                       int32_t expected_version, const FindReplace& request) {
  CVZ_TRY_STATUS(require_module_access(conn, session, WindowKey::Boq, Access::Write, true, project_id));
  // Only the asked-for text columns are read; a field replace does not reach
  // is refused once there is an item to look at.
  std::vector<std::optional<size_t>> fields;
  std::vector<size_t> wanted;
  bool unknown = false;
  for (const auto& key : request.fields) {
    const auto k = text_field(key);
    fields.push_back(k);
    if (!k) unknown = true;
    if (k && std::find(wanted.begin(), wanted.end(), *k) == wanted.end()) wanted.push_back(*k);
  }
  // Deleted items are passed over; another project's are refused, not dropped.
  CVZ_TRY_STATUS(refuse_other_projects_items(conn, project_id, request.item_ids));
  CVZ_TRY_ASSIGN(const std::vector<ItemTexts> items, load_item_texts(conn, project_id, request.item_ids, wanted));
  if (unknown && !items.empty()) return CommandError::invalid("Unknown field.");
  CellReplacer replacer(request.find, request.replace, request.match_case, request.whole_cell);
  std::vector<CellEdit> edits;
  for (const auto& item : items) {
    for (size_t f = 0; f < fields.size(); ++f) {
      const std::string& current = item.text[*fields[f]];
      auto next = replacer(current);
      if (!next || *next == current) continue;
      edits.push_back(CellEdit{item.id, request.fields[f], std::move(*next)});
    }
  }
  CVZ_TRY_ASSIGN(BoqView view, apply_cell_edits_and_reload(conn, session, project_id, expected_version, edits));
  return ReplaceResult{static_cast<int32_t>(edits.size()), std::move(view)};
}

}  // namespace corvane
