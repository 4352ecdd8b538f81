// How alike two priced items are: the share of significant words their
// descriptions have in common, halved when their units differ. Rate
// suggestions score their candidates with it; bill names are matched with
// schedule names by it too (with blank units).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

namespace corvane {

using WordSet = std::unordered_set<std::string>;

// Lower-cased pieces between non-alphanumeric characters, at least two bytes
// long, stop words dropped, trailing "s" stripped.
WordSet significant_words(std::string_view text);
// Trimmed, lower-cased, dots and spaces removed, common spellings mapped to
// one canonical unit (m3, m2, m, no, kg, t, ls).
std::string normalise_unit(std::string_view unit);
// 0 to 100.
int score_item_match(std::string_view description_a, std::string_view unit_a, std::string_view description_b,
                     std::string_view unit_b);
// The score from the counts alone: `common` words shared out of `all`
// distinct words (at least 1), halved when the normalised units differ. The
// suggestion pool counts shared words through its word index and calls this.
int match_score(int64_t common, int64_t all, bool same_unit);

}  // namespace corvane
