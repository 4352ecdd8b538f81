// Roles (access profiles to the user) and their access per window.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "auth/session.h"
#include "util/record.h"
#include "util/result.h"

namespace corvane {

class Connection;

using AccessByWindow = std::map<std::string, Access>;
#define ROLE_ROW_FIELDS(F)     \
  F(int32_t, id, "id")         \
  F(std::string, key, "key")   \
  F(std::string, name, "name") \
  F(AccessByWindow, modules, "modules")
CVZ_RECORD(RoleRow, ROLE_ROW_FIELDS)

// Every role in its listing order; needs read access to `users`.
Result<std::vector<RoleRow>> list_roles(Connection& conn, const Session& s);

// Sets one role's access to one window (None removes it), with its audit
// event, in one transaction.
Status set_role_access(Connection& conn, const Session& s, int32_t role_id, const std::string& module, Access access);

}  // namespace corvane
