// The shell's update service, answered alike by the desktop window and the
// loopback server: what the update server offers, and the offered update
// downloaded, verified and, where the driver may, installed.
#pragma once

#include <filesystem>
#include <string>

#include "util/record.h"

namespace corvane {

// "check_update" → {configured, current, version, notes}: `version` is null
// when nothing newer is offered, and no server is asked when none is
// configured. "install_update" → {version, path, installed, reason}: the
// verified download's path, whether it was put in the place of `program`
// (never when `program` is empty), and why not. An envelope: {"ok": …}, or
// {"rejected": text} for a failure, a bad signature among them.
Json update_service(const std::string& cmd, const std::filesystem::path& config_dir,
                    const std::filesystem::path& program);

}  // namespace corvane
