// OpenDocument spreadsheets (.ods): every sheet lives in content.xml as a
// table of rows and cells with repeat counts. Empty repeats (a file padded to
// the sheet's last row) cost nothing; repeats of cells that hold a value are
// expanded only within the sheet limits and the cell budget.
#include <pugixml.hpp>

#include <charconv>
#include <cstring>

#include "import/workbook_backends.h"
#include "import/zip_members.h"
#include "util/text.h"

namespace corvane {
namespace {

std::string_view local_name(const char* name) {
  const char* colon = std::strrchr(name, ':');
  return colon ? std::string_view(colon + 1) : std::string_view(name);
}

bool is_element(const pugi::xml_node& n, std::string_view local) {
  return n.type() == pugi::node_element && local_name(n.name()) == local;
}

const char* attr(const pugi::xml_node& n, std::string_view local) {
  for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
    if (local_name(a.name()) == local) return a.value();
  }
  return nullptr;
}

uint64_t repeat_count(const pugi::xml_node& n, std::string_view local) {
  const char* s = attr(n, local);
  if (!s) return 1;
  uint64_t v = 1;
  auto r = std::from_chars(s, s + std::strlen(s), v);
  if (r.ec != std::errc() || v == 0) return 1;
  return std::min<uint64_t>(v, 1ull << 24);
}

std::string valid_utf8(std::string s) { return is_valid_utf8(s) ? s : repair_utf8(s); }

// The text of a paragraph: spans flattened, <text:s> spaces, tabs and line
// breaks kept, notes left out. Iterative, so nesting depth costs no stack.
void append_paragraph(const pugi::xml_node& p, std::string& out) {
  std::vector<pugi::xml_node> stack;
  for (pugi::xml_node c = p.last_child(); c; c = c.previous_sibling()) stack.push_back(c);
  while (!stack.empty()) {
    pugi::xml_node n = stack.back();
    stack.pop_back();
    if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) {
      out += n.value();
      continue;
    }
    if (n.type() != pugi::node_element) continue;
    std::string_view name = local_name(n.name());
    if (name == "s") {
      out.append(std::min<uint64_t>(repeat_count(n, "c"), 1024), ' ');
    } else if (name == "tab") {
      out.push_back('\t');
    } else if (name == "line-break") {
      out.push_back('\n');
    } else if (name != "note" && name != "annotation") {
      for (pugi::xml_node c = n.last_child(); c; c = c.previous_sibling()) stack.push_back(c);
    }
  }
}

std::string cell_paragraphs(const pugi::xml_node& cell) {
  std::string text;
  bool first = true;
  for (pugi::xml_node c = cell.first_child(); c; c = c.next_sibling()) {
    if (!is_element(c, "p")) continue;
    if (!first) text.push_back('\n');
    first = false;
    append_paragraph(c, text);
  }
  return text;
}

bool parse_double(const char* s, double& out) {
  if (!s) return false;
  std::string_view v = trim_ws(s);
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  auto r = std::from_chars(v.data(), v.data() + v.size(), out);
  return !v.empty() && r.ec == std::errc() && r.ptr == v.data() + v.size();
}

// The value of one cell, or nothing when it holds none.
std::optional<CellValue> cell_value(const pugi::xml_node& cell) {
  const char* office_type = nullptr;
  const char* calc_type = nullptr;
  for (pugi::xml_attribute a = cell.first_attribute(); a; a = a.next_attribute()) {
    if (local_name(a.name()) != "value-type") continue;
    if (std::strncmp(a.name(), "calcext:", 8) == 0)
      calc_type = a.value();
    else
      office_type = a.value();
  }
  if (calc_type && std::strcmp(calc_type, "error") == 0) {
    std::string shown = cell_paragraphs(cell);
    CellValue v;
    if (parse_cell_error(trim_ws(shown), v.error)) {
      v.kind = CellKind::Error;
      return v;
    }
    return CellValue::of_text(valid_utf8(shown));
  }
  std::string_view type = office_type ? office_type : "";
  if (type == "float" || type == "percentage" || type == "currency") {
    double d;
    if (parse_double(attr(cell, "value"), d)) return CellValue::of_number(d);
    return CellValue::of_text(valid_utf8(cell_paragraphs(cell)));
  }
  if (type == "date" || type == "time") {
    CellValue v;
    v.kind = type == "date" ? CellKind::DateTimeIso : CellKind::DurationIso;
    const char* iso = attr(cell, type == "date" ? "date-value" : "time-value");
    v.text = valid_utf8(iso ? iso : "");
    return v;
  }
  if (type == "boolean") {
    CellValue v;
    v.kind = CellKind::Bool;
    const char* b = attr(cell, "boolean-value");
    v.boolean = b && std::strcmp(b, "true") == 0;
    return v;
  }
  if (type == "string") {
    if (const char* s = attr(cell, "string-value")) return CellValue::of_text(valid_utf8(s));
    return CellValue::of_text(valid_utf8(cell_paragraphs(cell)));
  }
  std::string text = cell_paragraphs(cell);
  if (text.empty()) return std::nullopt;
  return CellValue::of_text(valid_utf8(std::move(text)));
}

std::string formula_text(const pugi::xml_node& cell) {
  const char* f = attr(cell, "formula");
  if (!f) return {};
  std::string_view s = f;
  // "of:=SUM([.A1:.A3])": the namespace prefix and "=" are not the formula.
  if (size_t colon = s.find(':'); colon != std::string_view::npos && colon < 8 && s.find('=') == colon + 1) {
    s.remove_prefix(colon + 1);
  }
  while (!s.empty() && s.front() == '=') s.remove_prefix(1);
  return valid_utf8(std::string(s));
}

struct OdsBackend final : WorkbookReader::Backend {
  std::string buffer;
  pugi::xml_document doc;
  std::vector<pugi::xml_node> tables;

  Result<SheetData> read_sheet(size_t index) override;
};

struct TableCursor {
  std::vector<CellRange::Placed> values;
  std::vector<FormulaRange::Placed> formulas;
  uint64_t row = 0;
};

std::optional<std::string> read_row(const pugi::xml_node& row_node, TableCursor& t) {
  const uint64_t repeat_rows = repeat_count(row_node, "number-rows-repeated");
  struct Item {
    uint64_t col, repeat;
    CellValue value;
    std::string formula;
  };
  std::vector<Item> items;
  uint64_t col = 0;
  for (pugi::xml_node c = row_node.first_child(); c; c = c.next_sibling()) {
    if (!is_element(c, "table-cell") && !is_element(c, "covered-table-cell")) continue;
    const uint64_t repeat = repeat_count(c, "number-columns-repeated");
    auto value = cell_value(c);
    std::string formula = formula_text(c);
    if (value || !formula.empty()) {
      if (col + repeat - 1 > kMaxSheetCol) return "cell beyond the sheet's last column";
      items.push_back({col, repeat, value.value_or(CellValue{}), std::move(formula)});
    }
    col += repeat;
  }
  if (!items.empty()) {
    if (t.row + repeat_rows - 1 > kMaxSheetRow) return "cell beyond the sheet's last row";
    // Counted before anything is expanded, so a few bytes of repeat counts
    // cannot allocate gigabytes first.
    uint64_t per_row = 0;
    for (const Item& it : items) per_row += it.repeat * ((it.value.kind != CellKind::Empty) + !it.formula.empty());
    if (t.values.size() + t.formulas.size() + per_row * repeat_rows > kMaxCellsPerSheet) {
      return "the sheet holds more cells than can be read";
    }
    for (uint64_t r = 0; r < repeat_rows; ++r) {
      for (const Item& it : items) {
        for (uint64_t k = 0; k < it.repeat; ++k) {
          const auto row = static_cast<uint32_t>(t.row + r);
          const auto cc = static_cast<uint32_t>(it.col + k);
          if (it.value.kind != CellKind::Empty) t.values.push_back({row, cc, it.value});
          if (!it.formula.empty()) t.formulas.push_back({row, cc, it.formula});
        }
      }
    }
  }
  t.row += repeat_rows;
  return std::nullopt;
}

Result<SheetData> OdsBackend::read_sheet(size_t index) {
  TableCursor t;
  // Rows sit directly in the table or inside row groups and header rows.
  std::vector<pugi::xml_node> stack;
  pugi::xml_node table = tables[index];
  for (pugi::xml_node c = table.last_child(); c; c = c.previous_sibling()) stack.push_back(c);
  while (!stack.empty()) {
    pugi::xml_node n = stack.back();
    stack.pop_back();
    if (n.type() != pugi::node_element) continue;
    std::string_view name = local_name(n.name());
    if (name == "table-row") {
      if (auto e = read_row(n, t)) return CommandError::invalid(names[index] + ": " + *e);
    } else if (name == "table-row-group" || name == "table-header-rows" || name == "table-rows") {
      for (pugi::xml_node c = n.last_child(); c; c = c.previous_sibling()) stack.push_back(c);
    }
  }
  return SheetData{CellRange(std::move(t.values)), FormulaRange(std::move(t.formulas))};
}

}  // namespace

BackendResult open_ods_backend(const std::filesystem::path& path) {
  ZipArchive::OpenError open_error;
  auto zip = ZipArchive::open(path, open_error);
  if (!zip) {
    if (open_error.file_failed) return CommandError::invalid("cannot open the file: " + open_error.message);
    return CommandError::invalid("the file is not a valid OpenDocument (zip) archive: " + open_error.message);
  }
  if (auto mimetype = zip->read("mimetype")) {
    std::string_view m = trim_ws(*mimetype);
    if (m != "application/vnd.oasis.opendocument.spreadsheet") {
      return CommandError::invalid("the file is not an OpenDocument spreadsheet");
    }
  }
  if (auto manifest = zip->read("META-INF/manifest.xml")) {
    if (manifest->find("encryption-data") != std::string::npos) {
      return CommandError::invalid("the document is password-protected; remove the password first");
    }
  }
  auto backend = std::make_unique<OdsBackend>();
  std::string error;
  auto content = zip->read("content.xml", &error);
  if (!content) return CommandError::invalid("content.xml: " + error);
  backend->buffer = std::move(*content);
  auto parsed = backend->doc.load_buffer_inplace(backend->buffer.data(), backend->buffer.size(),
                                                 pugi::parse_default | pugi::parse_ws_pcdata);
  if (!parsed) {
    return CommandError::invalid(std::string("content.xml: malformed XML (") + parsed.description() + " at offset " +
                                 std::to_string(parsed.offset) + ")");
  }
  pugi::xml_node root = backend->doc.document_element();
  pugi::xml_node spreadsheet;
  for (pugi::xml_node body = root.first_child(); body; body = body.next_sibling()) {
    if (!is_element(body, "body")) continue;
    for (pugi::xml_node s = body.first_child(); s; s = s.next_sibling()) {
      if (is_element(s, "spreadsheet")) spreadsheet = s;
    }
  }
  if (!spreadsheet) return CommandError::invalid("content.xml holds no spreadsheet");
  for (pugi::xml_node t = spreadsheet.first_child(); t; t = t.next_sibling()) {
    if (!is_element(t, "table")) continue;
    const char* name = attr(t, "name");
    backend->names.push_back(valid_utf8(name ? name : ""));
    backend->tables.push_back(t);
  }
  return BackendResult(std::unique_ptr<WorkbookReader::Backend>(std::move(backend)));
}

}  // namespace corvane
