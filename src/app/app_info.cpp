/*
 * Pairs the compiled-in CORVANE_VERSION with the running SQLite library's version.
 */
#include "app/app_info.h"

#include "util/sqlite.h"

namespace corvane {

std::string app_version() { return CORVANE_VERSION; }

AppInfo app_info() { return {app_version(), sqlite_runtime_version()}; }

}  // namespace corvane
