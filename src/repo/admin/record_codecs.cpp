// The codecs of this folder's records, compiled once here rather than in
// every file that includes them: one line for each record its headers
// declare with CVZ_RECORD (util/record.h).
#include "repo/admin/roles.h"
#include "repo/admin/users.h"

namespace corvane {

CVZ_RECORD_DEFINE(RoleRow, ROLE_ROW_FIELDS)
CVZ_RECORD_DEFINE(UserRow, USER_ROW_FIELDS)

}  // namespace corvane
