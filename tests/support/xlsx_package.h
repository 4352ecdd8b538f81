// A small reader of .xlsx packages for checking what the export wrote, made
// straight on the zip archive and the XML parts, independent of the
// application's own workbook reader: sheets by name, each cell's type, value
// and formula, the columns' hidden flags and the cell links.
#pragma once

#include <zip.h>

#include <pugixml.hpp>

#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvane::testing {

// Loads every entry of a zip archive into memory on construction, then reads the shared strings
// and after them the sheets, because a cell of type "s" is resolved by its index among strings
// already read. Cell lookups answer from the maps built then. Formats, widths, hidden flags, links
// and the active tab are parsed anew from the kept part text on each call, long after the archive
// is closed. An unknown sheet name throws std::out_of_range from map::at, while an absent part
// reads as empty text, in which no elements are found.
struct PackageCell {
  std::string type{};     // the t attribute: "s", "str", "n" (empty) …
  std::string value{};    // shared strings resolved; the cached result for formulas
  std::string formula{};  // without "="
  int style = 0;          // the s attribute: index into the cell formats
};

// What a cell's format sets, as far as the BoQ workbook uses it.
struct PackageStyle {
  std::string number_format{};  // the format code; empty for the general format
  bool bold = false;
  int indent = 0;
  bool wrap = false;
  std::string vertical{};
};

class XlsxPackage {
 public:
  explicit XlsxPackage(const std::filesystem::path& file) {
    int err = 0;
    zip_t* z = zip_open(file.c_str(), ZIP_RDONLY, &err);
    if (!z) throw std::runtime_error("not a zip archive: " + file.string());
    const zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
      zip_stat_t st;
      zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
      zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
      // st.size is the uncompressed size, so the buffer has room for the whole entry.
      std::string data(st.size, '\0');
      zip_fread(f, data.data(), st.size);
      zip_fclose(f);
      // Keyed by the full path inside the archive, such as "xl/workbook.xml"; a later entry of the
      // same name would replace the earlier one.
      members_[st.name] = std::move(data);
    }
    zip_close(z);
    read_shared_strings();
    read_sheets();
  }

  // In the order of the workbook's sheet elements, which is the order of the tabs, not
  // alphabetical.
  const std::vector<std::string>& sheet_names() const { return names_; }
  bool has_member(const std::string& name) const { return members_.count(name) > 0; }
  // An absent part and an empty one both give an empty string; has_member tells them apart.
  std::string member(const std::string& name) const {
    auto it = members_.find(name);
    return it == members_.end() ? std::string() : it->second;
  }
  // The zero-based index of the sheet that opens first.
  int active_tab() const {
    pugi::xml_document doc;
    doc.load_string(member("xl/workbook.xml").c_str());
    return doc.child("workbook").child("bookViews").child("workbookView").attribute("activeTab").as_int(0);
  }

  // Nothing when the sheet has no cell element at that reference. An element that carries just a
  // style is still a cell, with an empty type and value.
  std::optional<PackageCell> cell(const std::string& sheet, const std::string& ref) const {
    const auto& cells = sheets_.at(sheet).cells;
    auto it = cells.find(ref);
    if (it == cells.end()) return std::nullopt;
    return it->second;
  }
  // Every cell of a sheet that holds something, by reference.
  const std::map<std::string, PackageCell>& cells(const std::string& sheet) const { return sheets_.at(sheet).cells; }
  // Empty for an absent cell as well as for an empty one; use cell() where the difference matters.
  std::string text(const std::string& sheet, const std::string& ref) const {
    auto c = cell(sheet, ref);
    return c ? c->value : std::string();
  }
  // Follows the chain of indexes in the styles part: the cell's s attribute picks an entry of
  // cellXfs, whose fontId picks a font. With s="2" and fontId="1", that is the third xf and the
  // second font. An absent cell is answered with format 0.
  PackageStyle style(const std::string& sheet, const std::string& ref) const {
    auto c = cell(sheet, ref);
    pugi::xml_document doc;
    doc.load_string(member("xl/styles.xml").c_str());
    pugi::xml_node ss = doc.child("styleSheet");
    // These nodes are handles into doc and die with it, so the result takes copies of the strings.
    std::vector<pugi::xml_node> xfs, fonts;
    for (auto xf : ss.child("cellXfs").children("xf")) xfs.push_back(xf);
    for (auto f : ss.child("fonts").children("font")) fonts.push_back(f);
    // An index past the listed formats throws instead of passing for the default format.
    pugi::xml_node xf = xfs.at(static_cast<size_t>(c ? c->style : 0));
    PackageStyle out;
    const int id = xf.attribute("numFmtId").as_int();
    // Looks among the codes the workbook declares itself. A built-in id such as 14 normally has no
    // entry there, so number_format stays empty for it too.
    for (auto nf : ss.child("numFmts").children("numFmt"))
      if (nf.attribute("numFmtId").as_int() == id) out.number_format = nf.attribute("formatCode").value();
    out.bold = static_cast<bool>(fonts.at(xf.attribute("fontId").as_uint()).child("b"));
    out.indent = xf.child("alignment").attribute("indent").as_int();
    out.wrap = xf.child("alignment").attribute("wrapText").as_bool();
    out.vertical = xf.child("alignment").attribute("vertical").value();
    return out;
  }
  // The stored width of a 1-based column; 0 when none is set.
  double column_width(const std::string& sheet, int column) const {
    pugi::xml_document doc;
    doc.load_string(member(sheets_.at(sheet).part).c_str());
    // One col element may cover a range: min="2" max="4" answers for columns 2, 3 and 4. The first
    // range holding the column decides.
    for (pugi::xml_node col : doc.child("worksheet").child("cols").children("col")) {
      if (col.attribute("min").as_int() <= column && column <= col.attribute("max").as_int())
        return col.attribute("width").as_double();
    }
    return 0;
  }
  // 1-based column numbers hidden by a <col> element.
  bool column_hidden(const std::string& sheet, int column) const {
    pugi::xml_document doc;
    doc.load_string(member(sheets_.at(sheet).part).c_str());
    for (pugi::xml_node col : doc.child("worksheet").child("cols").children("col")) {
      if (col.attribute("min").as_int() <= column && column <= col.attribute("max").as_int())
        return col.attribute("hidden").as_bool();
    }
    return false;
  }
  // Cell reference to link target.
  std::map<std::string, std::string> links(const std::string& sheet) const {
    const std::string part = sheets_.at(sheet).part;
    // The relationships of a part lie in a _rels folder beside it: "xl/worksheets/sheet1.xml" has
    // "xl/worksheets/_rels/sheet1.xml.rels".
    const std::string rels_part = "xl/worksheets/_rels/" + part.substr(part.rfind('/') + 1) + ".rels";
    pugi::xml_document rels;
    rels.load_string(member(rels_part).c_str());
    std::map<std::string, std::string> targets;
    for (pugi::xml_node r : rels.child("Relationships").children("Relationship"))
      targets[r.attribute("Id").value()] = r.attribute("Target").value();
    pugi::xml_document doc;
    doc.load_string(member(part).c_str());
    std::map<std::string, std::string> out;
    // A hyperlink without r:id, such as one to a place in the same workbook, is listed with an
    // empty target.
    for (pugi::xml_node h : doc.child("worksheet").child("hyperlinks").children("hyperlink"))
      out[h.attribute("ref").value()] = targets[h.attribute("r:id").value()];
    return out;
  }

 private:
  struct Sheet {
    // The full member name, such as "xl/worksheets/sheet1.xml", kept so that widths, hidden flags
    // and links can be read from the part later.
    std::string part{};
    std::map<std::string, PackageCell> cells;
  };

  // Joins the text of all t elements below the node, so rich text split into runs comes out whole:
  // runs "Ab" and "c" give "Abc". Matching the local name accepts a namespace prefix as well.
  static std::string all_text(const pugi::xml_node& n) {
    std::string s;
    for (auto x : n.select_nodes(".//*[local-name()='t']")) s += x.node().text().get();
    return s;
  }

  void read_shared_strings() {
    pugi::xml_document doc;
    // Without parse_ws_pcdata pugixml drops text made of white space alone, and a string of one
    // space would read as empty.
    doc.load_string(member("xl/sharedStrings.xml").c_str(), pugi::parse_default | pugi::parse_ws_pcdata);
    // Empty strings are pushed too: cells refer to strings by position, so skipping one would
    // shift all that follow.
    for (pugi::xml_node si : doc.child("sst").children("si")) shared_.push_back(all_text(si));
  }

  void read_sheets() {
    pugi::xml_document wb;
    wb.load_string(member("xl/workbook.xml").c_str());
    pugi::xml_document rels;
    rels.load_string(member("xl/_rels/workbook.xml.rels").c_str());
    // The workbook part gives a sheet's name and a relationship id; this map leads from the id to
    // the sheet's part.
    std::map<std::string, std::string> targets;
    for (pugi::xml_node r : rels.child("Relationships").children("Relationship"))
      targets[r.attribute("Id").value()] = r.attribute("Target").value();
    for (pugi::xml_node s : wb.child("workbook").child("sheets").children("sheet")) {
      const std::string name = s.attribute("name").value();
      Sheet sheet;
      // Targets are taken as relative to xl/: "worksheets/sheet1.xml" becomes
      // "xl/worksheets/sheet1.xml".
      sheet.part = "xl/" + targets[s.attribute("r:id").value()];
      pugi::xml_document doc;
      doc.load_string(member(sheet.part).c_str(), pugi::parse_default | pugi::parse_ws_pcdata);
      for (pugi::xml_node row : doc.child("worksheet").child("sheetData").children("row")) {
        for (pugi::xml_node c : row.children("c")) {
          PackageCell cell;
          cell.type = c.attribute("t").value();
          cell.formula = c.child("f").text().get();
          cell.style = c.attribute("s").as_int();
          if (cell.type == "s") {
            // Here v holds an index, not the text; one beyond the shared strings throws.
            cell.value = shared_.at(static_cast<size_t>(c.child("v").text().as_int()));
          } else if (cell.type == "inlineStr") {
            cell.value = all_text(c.child("is"));
          } else {
            // Numbers, flags, errors and formula results stay the raw text of v, so a test
            // compares what was stored, without number formatting.
            cell.value = c.child("v").text().get();
          }
          // The map sorts references as strings, so a walk over cells() meets "A10" before "A2".
          sheet.cells[c.attribute("r").value()] = std::move(cell);
        }
      }
      names_.push_back(name);
      sheets_[name] = std::move(sheet);
    }
  }

  std::map<std::string, std::string> members_;
  std::vector<std::string> shared_;
  std::vector<std::string> names_;
  std::map<std::string, Sheet> sheets_;
};

}  // namespace corvane::testing
