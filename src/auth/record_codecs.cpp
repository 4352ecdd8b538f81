// The codecs of this folder's records, compiled once here rather than in
// every file that includes them: one line for each record its headers
// declare with CVZ_RECORD (util/record.h).
#include "auth/session.h"

namespace corvane {

CVZ_RECORD_DEFINE(Session, SESSION_FIELDS)
CVZ_RECORD_DEFINE(SignIn, SIGN_IN_FIELDS)

}  // namespace corvane
