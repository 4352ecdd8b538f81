// What a project started from its documents is made of: the new project's
// identity and the paths of up to three documents.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "util/record.h"

namespace corvane {

// The contract type stays text here: the project's creation checks it, with
// its own message, like every other value of the project.
#define FROM_DOCS_INPUT_FIELDS(F)               \
  F(int32_t, eps_node_id, "epsNodeId")          \
  F(std::string, code, "code")                  \
  F(std::string, name, "name")                  \
  F(std::string, client, "client")              \
  F(std::string, currency, "currency")          \
  F(std::string, contract_type, "contractType") \
  F(std::optional<std::string>, boq, "boq")     \
  F(std::optional<std::string>, xer, "xer")     \
  F(std::optional<std::string>, contract, "contract")
CVZ_RECORD(FromDocsInput, FROM_DOCS_INPUT_FIELDS)

}  // namespace corvane
