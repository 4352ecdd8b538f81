// What the program tells about itself: its own version, fixed at build time,
// and the version of the SQLite library it runs with.
#pragma once

#include <string>

#include "util/record.h"

namespace corvane {

#define APP_INFO_FIELDS(F)           \
  F(std::string, version, "version") \
  F(std::string, sqlite_version, "sqliteVersion")
CVZ_RECORD(AppInfo, APP_INFO_FIELDS)

// The application's version as compiled into the program.
std::string app_version();
AppInfo app_info();

}  // namespace corvane
