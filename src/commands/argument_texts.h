// The rule every text argument of every command keeps, whatever its command
// checks of its own. No text holds a NUL: it would cut the text short
// wherever it is passed on. A name, code or reference, a party's name, and
// a key of a map (a field's key, an id) are one line a person typed, so they
// hold no control character at all; longer texts (titles,
// descriptions, notes) may hold what a paste brings, which every writer of a
// file cleans. And no text is longer than a person could have typed. Paths
// have rules of their own (a NUL in a path is refused in their words) and
// secrets are never quoted back, so neither is looked at here.
#pragma once

#include <optional>

#include "util/error.h"
#include "util/record.h"

namespace corvane {

// The longest text any argument may carry: above the longest text any
// command keeps by a bound of its own (a stored setting of 100,000 bytes).
inline constexpr size_t kMaxArgumentText = 1000000;

// The first text of `args` (the command's argument record written back as
// JSON objects) that breaks the rule, as `invalid` "{Label}
// contains a NUL character.", "{Label} contains a control character." or
// "{Label} is too long (1,000,000 characters at most).", the label made from
// the text's key ("projectName": "Project name").
std::optional<CommandError> argument_text_refusal(const Json& args);

}  // namespace corvane
