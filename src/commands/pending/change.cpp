// Every command of variations, provisional sums, milestones and the
// engineering-services bill is built now (commands/change/); this adder stays
// empty until the table stops calling it.
#include "commands/areas.h"

namespace corvane {

void add_pending_change_commands(std::vector<CommandSpec>&) {}

}  // namespace corvane
