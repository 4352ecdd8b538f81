// The desktop driver: one GTK window hosting the front end in WebKitGTK.
#pragma once

#include <string>
#include <vector>

namespace corvane {

int run_desktop(const std::vector<std::string>& files, const std::vector<std::string>& argv_all);

}  // namespace corvane
