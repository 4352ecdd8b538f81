// Looking up the embedded report files by name.
#include "export/report_assets.h"

namespace corvane {

std::string_view report_asset(std::string_view name) {
  for (const auto& a : report_assets())
    if (a.name == name) return a.bytes;
  return {};
}

}  // namespace corvane
