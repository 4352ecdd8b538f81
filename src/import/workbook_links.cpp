/*
 * Turns the hyperlink elements of a sheet into links by cell, in two stages. First a relationships
 * part is inflated whole, parsed leniently and reduced to a map from id to target. Then
 * add_hyperlink takes one element at a time from the sheet's stream, looks its id up in that map
 * and stores the target under the cell its reference names, so the map has to be filled
 * beforehand. Failures show as an empty map, an empty value or a null pointer, not as an error.
 */
#include "import/workbook_links.h"

#include <pugixml.hpp>

#include <cstring>

#include "import/workbook_backends.h"
#include "import/zip_members.h"
#include "util/text.h"

namespace corvane {
namespace {

// Tags are matched by local name, whatever namespace prefix the file uses.
std::string_view local_name(const char* name) {
  const char* colon = std::strrchr(name, ':');
  return colon ? std::string_view(colon + 1) : std::string_view(name);
}

// Attribute values are parsed raw and unescaped here, so that a reference
// that cannot be resolved makes the value empty instead of staying literal.
std::optional<std::string> unescape(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '&') {
      out.push_back(raw[i]);
      continue;
    }
    size_t semi = raw.find(';', i);
    if (semi == std::string_view::npos) return std::nullopt;
    std::string_view ent = raw.substr(i + 1, semi - i - 1);
    // Moves to the semicolon, which the loop's own increment then steps over.
    i = semi;
    if (ent == "amp")
      out.push_back('&');
    else if (ent == "lt")
      out.push_back('<');
    else if (ent == "gt")
      out.push_back('>');
    else if (ent == "quot")
      out.push_back('"');
    else if (ent == "apos")
      out.push_back('\'');
    else if (ent.size() >= 2 && ent[0] == '#') {
      bool hex = ent[1] == 'x';
      std::string_view digits = ent.substr(hex ? 2 : 1);
      // Eight digits at most keep the sum within 32 bits, since FFFFFFFF just fits. "&#x41;" gives
      // 4 * 16 + 1 = 65, the letter A.
      if (digits.empty() || digits.size() > 8) return std::nullopt;
      uint32_t cp = 0;
      for (char c : digits) {
        int d;
        if (c >= '0' && c <= '9')
          d = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
          d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
          d = c - 'A' + 10;
        else
          return std::nullopt;
        cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(d);
      }
      // Zero is no XML character, and surrogate halves and values above 0x10FFFF have no valid
      // UTF-8 form.
      if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
      append_utf8(out, static_cast<char32_t>(cp));
    } else {
      return std::nullopt;
    }
  }
  return out;
}

std::optional<std::string> attribute(const pugi::xml_node& node, std::string_view local) {
  for (pugi::xml_attribute a : node.attributes()) {
    // A value that cannot be unescaped counts as present but empty; nullopt is kept for an
    // attribute that is absent.
    if (local_name(a.name()) == local) return unescape(a.value()).value_or("");
  }
  return std::nullopt;
}

// Parses leniently: a document broken half-way keeps the elements read
// before the fault, which is exactly "what was read so far".
void load(pugi::xml_document& doc, std::string_view xml) {
  // parse_minimal leaves entities untouched for unescape to resolve. The parse result is ignored
  // because pugixml keeps the tree built before an error.
  doc.load_buffer(xml.data(), xml.size(), pugi::parse_minimal, pugi::encoding_utf8);
}

// Every element in document order, without recursion (depth is the file's).
template <class Fn>
void for_each_element(const pugi::xml_document& doc, Fn&& fn) {
  pugi::xml_node node = doc.first_child();
  while (node) {
    if (node.type() == pugi::node_element) fn(node);
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node && !node.next_sibling()) node = node.parent();
    // The climb above ends at the first ancestor with a next sibling, or at a null node once it
    // passes the document, which ends the walk.
    if (node) node = node.next_sibling();
  }
}

// A relationships part larger than this gives no links.
constexpr uint64_t kMaxLinkPartBytes = 16u << 20;

}  // namespace

Relationships read_relationships(std::string_view xml) {
  Relationships rels;
  if (xml.empty()) return rels;
  pugi::xml_document doc;
  load(doc, xml);
  for_each_element(doc, [&](const pugi::xml_node& n) {
    if (local_name(n.name()) != "Relationship") return;
    auto id = attribute(n, "Id");
    auto target = attribute(n, "Target");
    if (id && target) rels[*id] = *target;
  });
  return rels;
}

std::optional<CellPosition> parse_cell_ref(std::string_view text) {
  std::string s;
  for (char c : text) {
    if (c != '$') s.push_back(c);
  }
  size_t i = 0;
  uint64_t col = 0;
  while (i < s.size() && ((s[i] >= 'A' && s[i] <= 'Z') || (s[i] >= 'a' && s[i] <= 'z'))) {
    char up = static_cast<char>(s[i] & ~0x20);
    // Letters are base 26 digits from A = 1 to Z = 26: "AB" gives 1 * 26 + 2 = 28, returned as
    // column 27. Checking the bound after each letter keeps the 64-bit sum from overflowing.
    col = col * 26 + static_cast<uint64_t>(up - 'A' + 1);
    if (col > 0xFFFFFFFFull) return std::nullopt;
    ++i;
  }
  if (i == 0) return std::nullopt;
  if (i < s.size() && s[i] == '+') ++i;
  if (i == s.size()) return std::nullopt;
  uint64_t row = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    row = row * 10 + static_cast<uint64_t>(s[i] - '0');
    if (row > 0xFFFFFFFFull) return std::nullopt;
  }
  // Row 0 does not exist in a reference, and subtracting 1 from it would wrap.
  if (row == 0) return std::nullopt;
  return CellPosition{static_cast<uint32_t>(row - 1), static_cast<uint32_t>(col - 1)};
}

// "xl/worksheets/sheet1.xml" gives "xl/worksheets/_rels/sheet1.xml.rels"; a member without a
// folder gets "_rels/" at the archive's root.
std::string relationships_part_of(std::string_view member) {
  const size_t slash = member.rfind('/');
  if (slash == std::string_view::npos) return "_rels/" + std::string(member) + ".rels";
  return std::string(member.substr(0, slash)) + "/_rels/" + std::string(member.substr(slash + 1)) + ".rels";
}

Relationships read_link_relationships(ZipArchive& zip, std::string_view rels_member) {
  if (!zip.find(rels_member)) return {};
  auto member = zip.open_member(rels_member);
  if (!member) return {};
  std::string xml, error;
  char buf[16384];
  for (;;) {
    auto n = member->read(buf, sizeof buf, error);
    // A failed read drops everything read so far, whereas zero bytes mark the regular end.
    if (!n) return {};
    if (*n == 0) break;
    // Tested before appending, so the text held never exceeds the limit, whatever size the archive
    // declares.
    if (xml.size() + *n > kMaxLinkPartBytes) return {};
    xml.append(buf, *n);
  }
  if (!is_valid_utf8(xml)) return {};
  return read_relationships(xml);
}

const std::string* add_hyperlink(const XmlStream& x, const Relationships& rels, SheetLinks& links) {
  // Texts that are not UTF-8 count as empty.
  auto text = [&](std::string_view local) -> std::optional<std::string_view> {
    const std::string_view* v = x.attribute(local);
    if (!v) return std::nullopt;
    return is_valid_utf8(*v) ? *v : std::string_view();
  };
  const auto ref = text("ref");
  if (!ref) return nullptr;
  const std::string* link = nullptr;
  if (const auto id = text("id")) {
    // Relationships are looked up by a std::string key.
    auto it = rels.find(std::string(*id));
    if (it != rels.end()) link = &it->second;
  }
  const auto location = text("location");
  if (!link && !location) return nullptr;
  // A link over a range such as "B2:D4" is stored for its first cell only, B2.
  auto pos = parse_cell_ref(ref->substr(0, ref->find(':')));
  if (!pos) return nullptr;
  // The entry is created only after every check has passed, so a rejected element leaves no empty
  // link behind.
  std::string& stored = links[*pos];
  // A resolved relationship wins over the location, which serves when the id is absent or unknown.
  // The pointer returned leads into `links`, not to a copy.
  stored = link ? std::string_view(*link) : *location;
  return &stored;
}

}  // namespace corvane
