// OOXML workbooks (.xlsx, .xlsm, .xlam): the package relationships lead to
// the workbook part, which lists the sheets; shared strings and cell styles
// are read once, each sheet's part when it is asked for.
#include <pugixml.hpp>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>

#include "import/workbook_backends.h"
#include "import/workbook_links.h"
#include "import/zip_members.h"
#include "util/text.h"
#include "util/user_file.h"

namespace corvane {
namespace {

std::string_view local_name(const char* name) {
  const char* colon = std::strrchr(name, ':');
  return colon ? std::string_view(colon + 1) : std::string_view(name);
}

std::string valid_utf8(std::string s) { return is_valid_utf8(s) ? s : repair_utf8(s); }

pugi::xml_node child(const pugi::xml_node& n, std::string_view local) {
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element && local_name(c.name()) == local) return c;
  }
  return {};
}

const char* attr(const pugi::xml_node& n, std::string_view local) {
  for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
    if (local_name(a.name()) == local) return a.value();
  }
  return nullptr;
}

template <class Fn>
void for_children(const pugi::xml_node& n, std::string_view local, Fn&& fn) {
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element && local_name(c.name()) == local) fn(c);
  }
}

// A parsed part together with the buffer pugixml parsed in place.
struct XmlPart {
  std::string buffer;
  pugi::xml_document doc;
};

// DTDs are never loaded (pugixml skips DOCTYPE and knows only the predefined
// entities), so a part cannot pull in external or expanding entities.
std::optional<std::string> parse_part(XmlPart& part, const std::string& member) {
  auto result = part.doc.load_buffer_inplace(part.buffer.data(), part.buffer.size(),
                                             pugi::parse_default | pugi::parse_ws_pcdata_single);
  if (!result) {
    return member + ": malformed XML (" + result.description() + " at offset " + std::to_string(result.offset) + ")";
  }
  return std::nullopt;
}

struct Rel {
  std::string type, target;
  bool external = false;
};

std::map<std::string, Rel> read_typed_relationships(ZipArchive& zip, const std::string& member) {
  std::map<std::string, Rel> rels;
  XmlPart part;
  auto data = zip.read(member);
  if (!data) return rels;
  part.buffer = std::move(*data);
  if (parse_part(part, member)) return rels;
  for_children(part.doc.document_element(), "Relationship", [&](const pugi::xml_node& r) {
    const char* id = attr(r, "Id");
    const char* target = attr(r, "Target");
    if (!id || !target) return;
    const char* type = attr(r, "Type");
    const char* mode = attr(r, "TargetMode");
    rels[id] = Rel{type ? type : "", target, mode && std::strcmp(mode, "External") == 0};
  });
  return rels;
}

bool type_ends_with(const std::string& type, std::string_view tail) {
  return type.size() >= tail.size() && type.compare(type.size() - tail.size(), tail.size(), tail) == 0;
}

// A relationship target relative to the folder of the part that names it,
// as an archive member name. Names only ever look members up.
std::string resolve_target(std::string_view base_dir, std::string_view target) {
  std::string joined;
  if (!target.empty() && target.front() == '/')
    joined = std::string(target.substr(1));
  else
    joined = std::string(base_dir) + std::string(target);
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= joined.size()) {
    size_t slash = joined.find('/', start);
    std::string seg = joined.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (seg == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!seg.empty() && seg != ".") {
      parts.push_back(seg);
    }
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out.push_back('/');
    out += parts[i];
  }
  return out;
}

std::string folder_of(const std::string& member) {
  size_t slash = member.rfind('/');
  return slash == std::string::npos ? std::string() : member.substr(0, slash + 1);
}

// The text of a shared or inline string: plain <t>, or the runs of rich
// text; phonetic guides (<rPh>) are not part of the text.
std::string rich_text(const pugi::xml_node& si) {
  std::string text;
  for (pugi::xml_node c = si.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    std::string_view name = local_name(c.name());
    if (name == "t") {
      text += c.child_value();
    } else if (name == "r") {
      if (pugi::xml_node t = child(c, "t")) text += t.child_value();
    }
  }
  return unescape_ooxml_text(text);
}

bool parse_uint(const char* s, uint64_t& out) {
  if (!s || !*s) return false;
  const char* end = s + std::strlen(s);
  auto r = std::from_chars(s, end, out);
  return r.ec == std::errc() && r.ptr == end;
}

bool parse_double(std::string_view s, double& out) {
  s = trim_ws(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

struct XlsxBackend final : WorkbookReader::Backend {
  explicit XlsxBackend(ZipArchive z) : zip(std::move(z)) {}
  ZipArchive zip;
  std::vector<std::string> members;  // per sheet; empty when unresolved
  std::vector<std::string> shared;
  std::vector<NumberFormatKind> xf_kinds;

  Result<SheetData> read_sheet(size_t index) override;
};

std::optional<std::string> load_shared_strings(XlsxBackend& b, const std::string& member) {
  if (!b.zip.find(member)) return std::nullopt;
  XmlPart part;
  std::string error;
  auto data = b.zip.read(member, &error);
  if (!data) return member + ": " + error;
  part.buffer = std::move(*data);
  if (auto e = parse_part(part, member)) return e;
  for_children(part.doc.document_element(), "si", [&](const pugi::xml_node& si) { b.shared.push_back(rich_text(si)); });
  return std::nullopt;
}

// Cell styles only matter for telling dates from numbers; a styles part that
// cannot be read leaves every number a number.
void load_styles(XlsxBackend& b, const std::string& member) {
  XmlPart part;
  auto data = b.zip.read(member);
  if (!data) return;
  part.buffer = std::move(*data);
  if (parse_part(part, member)) return;
  pugi::xml_node root = part.doc.document_element();
  std::map<uint64_t, NumberFormatKind> custom;
  if (pugi::xml_node fmts = child(root, "numFmts")) {
    for_children(fmts, "numFmt", [&](const pugi::xml_node& f) {
      uint64_t id;
      const char* code = attr(f, "formatCode");
      if (parse_uint(attr(f, "numFmtId"), id) && code) custom[id] = number_format_code_kind(code);
    });
  }
  if (pugi::xml_node xfs = child(root, "cellXfs")) {
    for_children(xfs, "xf", [&](const pugi::xml_node& xf) {
      uint64_t id = 0;
      NumberFormatKind kind = NumberFormatKind::Number;
      if (parse_uint(attr(xf, "numFmtId"), id)) {
        auto it = custom.find(id);
        kind = it != custom.end()
                   ? it->second
                   : builtin_number_format_kind(static_cast<uint32_t>(std::min<uint64_t>(id, 0xFFFFFFFF)));
      }
      b.xf_kinds.push_back(kind);
    });
  }
}

bool starts_with_cfb_signature(const std::filesystem::path& path) {
  static const unsigned char kSig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  unsigned char head[8] = {};
  std::string error;
  FILE* f = open_user_stream(path, error);
  if (!f) return false;
  size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  return n == sizeof head && std::memcmp(head, kSig, sizeof head) == 0;
}

struct SheetCells {
  std::vector<CellRange::Placed> values;
  std::vector<FormulaRange::Placed> formulas;
};

struct SharedMaster {
  std::string text;
  uint32_t row, col;
};

std::optional<std::string> read_cell(const XlsxBackend& b, const pugi::xml_node& c, uint32_t row, uint32_t col,
                                     SheetCells& out, std::map<std::string, SharedMaster>& masters) {
  const char* t = attr(c, "t");
  std::string_view type = t ? t : "n";
  pugi::xml_node v = child(c, "v");
  CellValue value;
  bool has_value = false;
  if (type == "inlineStr") {
    if (pugi::xml_node is = child(c, "is")) {
      value = CellValue::of_text(rich_text(is));
      has_value = true;
    }
  } else if (v) {
    std::string_view raw = v.child_value();
    has_value = true;
    if (type == "s") {
      uint64_t idx;
      if (!parse_uint(std::string(trim_ws(raw)).c_str(), idx) || idx >= b.shared.size()) {
        return "shared string index out of range in cell " + std::to_string(row + 1) + ":" + std::to_string(col + 1);
      }
      value = CellValue::of_text(b.shared[idx]);
    } else if (type == "str") {
      value = CellValue::of_text(unescape_ooxml_text(raw));
    } else if (type == "b") {
      value.kind = CellKind::Bool;
      value.boolean = trim_ws(raw) == "1" || trim_ws(raw) == "true";
    } else if (type == "e") {
      CellError e;
      if (parse_cell_error(trim_ws(raw), e)) {
        value.kind = CellKind::Error;
        value.error = e;
      } else {
        value = CellValue::of_text(std::string(raw));  // a code newer than the list
      }
    } else if (type == "d") {
      value.kind = CellKind::DateTimeIso;
      value.text = std::string(raw);
    } else {
      double d;
      if (!parse_double(raw, d)) {
        value = CellValue::of_text(std::string(raw));
      } else {
        CellKind kind = CellKind::Float;
        uint64_t s = 0;
        if (parse_uint(attr(c, "s"), s) && s < b.xf_kinds.size()) {
          if (b.xf_kinds[s] == NumberFormatKind::Date)
            kind = CellKind::DateTime;
          else if (b.xf_kinds[s] == NumberFormatKind::Duration)
            kind = CellKind::Duration;
        }
        value = CellValue::of_number(d, kind);
      }
    }
  }
  if (has_value) out.values.push_back({row, col, std::move(value)});

  if (pugi::xml_node f = child(c, "f")) {
    std::string text = f.child_value();
    const char* ft = attr(f, "t");
    if (ft && std::strcmp(ft, "shared") == 0) {
      const char* si = attr(f, "si");
      std::string key = si ? si : "";
      if (!text.empty()) {
        masters[key] = {text, row, col};
      } else if (auto it = masters.find(key); it != masters.end()) {
        text = shift_formula(it->second.text, static_cast<int64_t>(row) - it->second.row,
                             static_cast<int64_t>(col) - it->second.col);
      }
    }
    if (!text.empty()) out.formulas.push_back({row, col, valid_utf8(std::move(text))});
  }
  return std::nullopt;
}

Result<SheetData> XlsxBackend::read_sheet(size_t index) {
  const std::string& name = names[index];
  const std::string& member = members[index];
  if (member.empty()) return CommandError::invalid("the sheet " + name + " has no part in the archive");
  XmlPart part;
  std::string error;
  auto data = zip.read(member, &error);
  if (!data) return CommandError::invalid(member + ": " + error);
  part.buffer = std::move(*data);
  if (auto e = parse_part(part, member)) return CommandError::invalid(*e);
  pugi::xml_node root = part.doc.document_element();
  if (local_name(root.name()) != "worksheet") {
    return CommandError::invalid("the sheet " + name + " is not a worksheet");
  }
  SheetCells cells;
  // A cell takes at least about 30 bytes of XML; reserving saves regrowing.
  cells.values.reserve(std::min(part.buffer.size() / 32, kMaxCellsPerSheet));
  std::map<std::string, SharedMaster> masters;
  pugi::xml_node sheet_data = child(root, "sheetData");
  int64_t last_row = -1;
  for (pugi::xml_node r = sheet_data.first_child(); r; r = r.next_sibling()) {
    if (r.type() != pugi::node_element || local_name(r.name()) != "row") continue;
    uint64_t rn = 0;
    int64_t row = parse_uint(attr(r, "r"), rn) && rn > 0 ? static_cast<int64_t>(rn - 1) : last_row + 1;
    int64_t last_col = -1;
    for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling()) {
      if (c.type() != pugi::node_element || local_name(c.name()) != "c") continue;
      int64_t cell_row = row, cell_col = last_col + 1;
      if (const char* ref = attr(c, "r")) {
        if (auto pos = parse_cell_ref(ref)) {
          cell_row = pos->first;
          cell_col = pos->second;
        }
      }
      if (cell_row > kMaxSheetRow || cell_col > kMaxSheetCol) {
        return CommandError::invalid("cell reference beyond the sheet's limits in " + name);
      }
      if (auto e =
              read_cell(*this, c, static_cast<uint32_t>(cell_row), static_cast<uint32_t>(cell_col), cells, masters)) {
        return CommandError::invalid(*e);
      }
      if (cells.values.size() + cells.formulas.size() > kMaxCellsPerSheet) {
        return CommandError::invalid("the sheet " + name + " holds more cells than can be read");
      }
      last_col = cell_col;
    }
    last_row = row;
  }
  return SheetData{CellRange(std::move(cells.values)), FormulaRange(std::move(cells.formulas))};
}

}  // namespace

BackendResult open_xlsx_backend(const std::filesystem::path& path) {
  ZipArchive::OpenError open_error;
  auto zip = ZipArchive::open(path, open_error);
  if (!zip) {
    if (open_error.file_failed) return CommandError::invalid("cannot open the file: " + open_error.message);
    if (starts_with_cfb_signature(path)) {
      return CommandError::invalid(
          "the workbook is password-protected or not in the OOXML format; remove the password "
          "or save it as .xlsx");
    }
    return CommandError::invalid("the file is not a valid OOXML (zip) archive: " + open_error.message);
  }
  auto backend = std::make_unique<XlsxBackend>(std::move(*zip));

  std::string book_member = "xl/workbook.xml";
  for (const auto& [id, rel] : read_typed_relationships(backend->zip, "_rels/.rels")) {
    if (type_ends_with(rel.type, "/officeDocument") && !rel.external) {
      book_member = resolve_target("", rel.target);
      break;
    }
  }
  XmlPart book;
  std::string error;
  auto data = backend->zip.read(book_member, &error);
  if (!data) return CommandError::invalid("the archive holds no readable workbook part (" + error + ")");
  book.buffer = std::move(*data);
  if (auto e = parse_part(book, book_member)) return CommandError::invalid(*e);
  pugi::xml_node root = book.doc.document_element();
  if (local_name(root.name()) != "workbook") {
    return CommandError::invalid(book_member + " is not a workbook part");
  }

  const std::string base = folder_of(book_member);
  size_t slash = book_member.rfind('/');
  std::string rels_member = base + "_rels/" + book_member.substr(slash == std::string::npos ? 0 : slash + 1) + ".rels";
  auto rels = read_typed_relationships(backend->zip, rels_member);

  if (pugi::xml_node pr = child(root, "workbookPr")) {
    const char* d = attr(pr, "date1904");
    backend->date1904 = d && (std::strcmp(d, "1") == 0 || std::strcmp(d, "true") == 0);
  }
  for_children(child(root, "sheets"), "sheet", [&](const pugi::xml_node& s) {
    const char* name = attr(s, "name");
    const char* id = attr(s, "id");
    if (!name) return;
    std::string member;
    if (id) {
      if (auto it = rels.find(id); it != rels.end() && !it->second.external) {
        member = resolve_target(base, it->second.target);
      }
    }
    backend->names.push_back(valid_utf8(name));
    backend->members.push_back(member);
  });

  std::string strings_member = base + "sharedStrings.xml";
  std::string styles_member = base + "styles.xml";
  for (const auto& [id, rel] : rels) {
    if (type_ends_with(rel.type, "/sharedStrings"))
      strings_member = resolve_target(base, rel.target);
    else if (type_ends_with(rel.type, "/styles"))
      styles_member = resolve_target(base, rel.target);
  }
  if (auto e = load_shared_strings(*backend, strings_member)) return CommandError::invalid(*e);
  load_styles(*backend, styles_member);
  return BackendResult(std::unique_ptr<WorkbookReader::Backend>(std::move(backend)));
}

}  // namespace corvane
