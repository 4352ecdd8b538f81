// Lines of a bill of quantities recognised in the text of a PDF's pages: bill
// headings, item lines, heading lines and the text that continues them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// One recognised line. Item lines carry the unit and figures (thousands
// separators removed; a figure with any other comma as printed); heading
// lines only a reference and a title.
struct PdfBoqLine {
  uint64_t page = 0;  // from 1
  std::optional<std::string> bill_no;
  std::optional<std::string> bill_name;
  std::string ref;
  std::string description;
  std::string unit;
  std::string qty;
  std::string rate;
  std::string amount;  // empty when the line has none
  bool heading = false;

  bool operator==(const PdfBoqLine&) const = default;
};

// The lines of every page in order. The bill in force carries over page
// breaks; text no test recognises is appended to the last line of the same
// page or dropped.
std::vector<PdfBoqLine> recognise_boq_lines(const std::vector<std::string>& page_texts);

}  // namespace corvane
