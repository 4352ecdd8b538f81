// What a project started from its documents is made of: the new project's
// identity and the paths of up to three documents.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "domain/admin/project_records.h"
#include "util/record.h"

namespace corvane {

// The contract type stays text here: the project's creation checks it, with
// its own message, like every other value of the project.
#define FROM_DOCS_INPUT_FIELDS(F)                                                            \
  F(int32_t, eps_node_id, "epsNodeId")                                                       \
  F(std::string, code, "code", Id("Project code"))                                           \
  F(std::string, name, "name", Name("Project name"))                                         \
  F(std::string, client, "client", Name("Client"))                                           \
  F(std::string, currency, "currency", Id)                                                   \
  F(CodeText<ContractType>, contract_type, "contractType", Choose("Unknown contract type.")) \
  F(std::optional<std::string>, boq, "boq", Path)                                            \
  F(std::optional<std::string>, xer, "xer", Path)                                            \
  F(std::optional<std::string>, contract, "contract", Path)
CVZ_RECORD(FromDocsInput, FROM_DOCS_INPUT_FIELDS)

}  // namespace corvane
