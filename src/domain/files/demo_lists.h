// The fixed texts the demo projects draw their records from. Each list is
// used by position (modulo its length), so the same draw always gives the
// same text and the demo content stays the same from run to run.
#pragma once

#include <array>
#include <string_view>

namespace corvane::demo_lists {

// The length is part of the type: a thirteenth name without a new length does not compile, while a
// removed name would leave an empty text at the end.
inline constexpr std::array<std::string_view, 12> kBillNames = {
    "Preliminaries", "Substructure",   "Frame and upper floors", "Masonry",
    "Finishes",      "External works", "Mechanical services",    "Electrical services",
    "Drainage",      "Roofing",        "Doors and windows",      "Landscaping"};

// Rows fill these fields by position. Description and unit share a type, so swapping them in a row
// still compiles.
struct ItemTemplate {
  std::string_view description;
  std::string_view unit;
  // In each row below, this bound is lower than rate_to.
  int rate_from;  // whole currency units
  int rate_to;
};
// The outer braces are std::array's and the inner ones belong to the plain array inside it; with
// rows that have braces of their own, the inner pair cannot be left out.
inline constexpr std::array<ItemTemplate, 16> kItemTemplates = {{
    {"Excavation in any material to reduced levels", "m3", 25, 60},
    {"Plain concrete blinding grade 20, 50 mm thick", "m2", 30, 55},
    {"Reinforced concrete grade 40 in foundations", "m3", 650, 950},
    {"Reinforced concrete grade 40 in columns", "m3", 800, 1150},
    {"Reinforced concrete grade 40 in slabs", "m3", 700, 1000},
    {"High-yield steel reinforcement bars", "t", 3200, 4200},
    {"Formwork to soffits of slabs", "m2", 60, 110},
    {"Blockwork 200 mm hollow concrete blocks", "m2", 70, 120},
    {"Cement plaster 20 mm to walls", "m2", 25, 45},
    {"Bituminous waterproofing membrane to foundations", "m2", 45, 85},
    {"Porcelain floor tiles 600 \u00d7 600 mm", "m2", 120, 220},
    {"Emulsion paint, three coats, to walls", "m2", 18, 35},
    {"uPVC drainage pipe 150 mm diameter", "m", 90, 160},
    {"Aluminium windows, double glazed", "m2", 650, 1100},
    {"Steel doors, fire rated 60 minutes", "nr", 2800, 4800},
    {"Thermal insulation boards 50 mm to roof", "m2", 40, 70},
}};

// Even appending an entry changes existing picks, since the length is the modulus: 13 modulo 4 is
// 1, "landscaping", but with five entries it would be 3, "artwork".
inline constexpr std::array<std::string_view, 4> kSumSubjects = {"fire alarm", "landscaping", "signage", "artwork"};
inline constexpr std::string_view kPrimeCostSubject = "fa\u00e7ade cleaning system";

// A variation that adds work is titled by one of the words; one that also
// omits an item, by the substitution word.
inline constexpr std::array<std::string_view, 3> kVariationWords = {"Additional", "Revised", "Extra"};
inline constexpr std::string_view kSubstitutionWord = "Substituted";
inline constexpr std::array<std::string_view, 4> kVariationReasons = {"Client instruction", "Design change",
                                                                      "Site condition", "Authority requirement"};

inline constexpr std::array<std::string_view, 6> kExpenseSubjects = {
    "Ready-mix concrete", "Rebar delivery", "Plant hire", "Labour supply", "Formwork hire", "Blocks and mortar"};

// A number taken modulo this length and modulo the 12 trades gives the same firm and trade again
// only after 60 steps, the least common multiple of 15 and 12.
inline constexpr std::array<std::string_view, 15> kFirms = {"Al Noor", "Sahara", "Golden Sands", "Crescent", "Palm",
                                                            "Falcon",  "Oasis",  "Horizon",      "Summit",   "Delta",
                                                            "Coral",   "Cedar",  "Pearl",        "Zenith",   "Atlas"};

inline constexpr std::array<std::string_view, 12> kTrades = {"Concrete", "Steel fixing", "Blockwork",     "Plastering",
                                                             "Tiling",   "Painting",     "Waterproofing", "Aluminium",
                                                             "MEP",      "Earthworks",   "Landscaping",   "Joinery"};

inline constexpr std::array<std::string_view, 5> kRiskSubjects = {
    "Delay to access", "Late drawings", "Price increase in steel", "Additional testing", "Ground conditions"};

struct PositionTemplate {
  std::string_view title;
  // A decimal text, unlike the whole-number range in ItemTemplate, so it has to be parsed before
  // any arithmetic.
  std::string_view rate;  // per day
};
inline constexpr std::array<PositionTemplate, 5> kPositions = {
    {{"Foreman", "450"}, {"Mason", "250"}, {"Steel fixer", "260"}, {"Labourer", "150"}, {"Engineer", "900"}}};

// All four fields are texts, so the compiler cannot notice a unit and a rate that have changed
// places.
struct AnalysisTemplate {
  std::string_view kind;
  std::string_view description;
  std::string_view unit;
  std::string_view rate;
};
inline constexpr std::array<AnalysisTemplate, 3> kAnalysisLines = {{
    {"labour", "Gang of 4", "hr", "120"},
    {"material", "Materials", "unit", "300"},
    {"plant", "Mixer and vibrator", "hr", "45"},
}};

struct TaskKind {
  std::string_view title;
  std::string_view type;
  std::string_view repeat;
};
// DemoSpec has 6 tasks by default, one more than the kinds here, so at least one kind is used
// twice.
inline constexpr std::array<TaskKind, 5> kTaskKinds = {{
    {"Prepare IPA", "submission", "monthly"},
    {"Site progress meeting", "meeting", "weekly"},
    {"Review subcontractor applications", "task", "monthly"},
    {"Quarterly cost report", "submission", "quarterly"},
    {"Chase VO approvals", "task", "weekly"},
}};

// Made-up first names for the staff and the subcontractors' contacts.
inline constexpr std::array<std::string_view, 12> kFirstNames = {"Adel",  "Basim", "Dana",  "Fadi", "Hala", "Imad",
                                                                 "Jamil", "Lina",  "Majed", "Nour", "Rami", "Sami"};

}  // namespace corvane::demo_lists
