// Builds the module catalogue the front end lays out its module panel from.
#include "app/modules.h"

namespace corvane {

namespace {
// Evaluated at compile time by the assertion below. Stages may repeat or rise from row to row but
// never fall, so the windows of one stage stay together: 1, 2, 1 fails at the third row.
constexpr bool stages_are_consistent() {
  for (const auto& m : kModules)
    if (m.stage < 1 || m.stage > static_cast<int32_t>(kStageTitles.size())) return false;
  for (std::size_t i = 1; i < kModules.size(); ++i)
    if (kModules[i].stage < kModules[i - 1].stage) return false;
  return true;
}
static_assert(stages_are_consistent(), "windows must name a stage and be grouped by stage");
}  // namespace

ModuleCatalogue module_catalogue() {
  ModuleCatalogue c;
  c.stages.reserve(kStageTitles.size());
  // Titles are indexed from 0 and stages numbered from 1, so kStageTitles[0] goes out as stage 1.
  for (std::size_t i = 0; i < kStageTitles.size(); ++i)
    c.stages.push_back({static_cast<int32_t>(i + 1), std::string(kStageTitles[i])});
  c.modules.reserve(kModules.size());
  for (const auto& m : kModules)
    c.modules.push_back({m.key, std::string(m.title), m.stage, std::string(m.alias),
                         /*available=*/true, m.needs_project});
  return c;
}

}  // namespace corvane
