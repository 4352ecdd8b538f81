// Placeholder until the desktop window is built.
#include <iostream>

#include "platform/desktop.h"

namespace corvane {

int run_desktop(const std::vector<std::string>&, const std::vector<std::string>&) {
  std::cerr << "The desktop window is not available in this build; run \"corvane --serve\".\n";
  return 1;
}

}  // namespace corvane
