// Contract particulars: the record in which a particular travels between the
// page and the back end, and their application to a project's terms with a
// record of each applied value and the document it came from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "auth/session.h"
#include "util/record.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Read from an object (other members ignored) or from an array of exactly
// the four fields in order; `value` must be text, `page` an integer or null.
#define AI_PARTICULAR_FIELDS(F)        \
  F(std::string, key, "key", Id)       \
  F(std::string, label, "label", Name) \
  F(std::string, value, "value", Note) \
  F(std::optional<int32_t>, page, "page")
CVZ_RECORD_ARRAY(AiParticular, AI_PARTICULAR_FIELDS)

// The assistant's list: an array every element of which reads as an
// AiParticular; none for anything else, so no part of a bad list is used.
std::optional<std::vector<AiParticular>> read_ai_particular_list(const JsonIn& value);

// The value as applied: trimmed, trailing '%' removed, trimmed again.
std::string clean_particular_value(const std::string& value);

// Writes the recognised keys of `particulars` into the project's terms and
// records each applied value under `source`, all in one transaction under
// the version lock. Returns the applied keys in the order given.
Result<std::vector<std::string>> apply_contract_particulars(Connection& conn, const Session& s, int32_t project_id,
                                                            int32_t version,
                                                            const std::vector<AiParticular>& particulars,
                                                            const std::string& source);

}  // namespace corvane
