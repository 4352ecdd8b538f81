// The section catalogue's titles, one constant table beside the keys.
#include "domain/dashboard/records.h"

namespace corvane {

namespace {

// Maps the section catalogue to display texts purely by position, so title i must belong to the
// i-th key of SECTION_KEY_VALUES, and a missing title would compile as an empty one.
constexpr std::array<std::string_view, kSectionCount> kSectionTitles = {
    "Executive summary",
    "Key figures",
    "Attention points",
    "Early warnings",
    "Anticipated variations",
    "Areas of concern",
    "Remarks & commentary",
    "Contract & time",
    "Retention, advance & deductions",
    "IPA & IPC summary",
    "Approved payment by main category",
    "Variations",
    "Provisional sums",
    "Prime cost sums",
    "Cost performance",
    "Cash flow & S-curve",
    "Subcontractors",
    "Claims, EOT & risks",
    "Other information",
    "Projects compared",
};

}  // namespace

// The key is cast to an index unchecked, so it must be a catalogue value: Exec is 0, "Executive
// summary".
std::string section_title(SectionKey key) { return std::string(kSectionTitles[static_cast<size_t>(key)]); }

std::vector<std::string> section_catalogue_keys() {
  const auto& keys = EnumTexts<SectionKey>::kTexts;
  return {keys.begin(), keys.end()};
}

}  // namespace corvane
