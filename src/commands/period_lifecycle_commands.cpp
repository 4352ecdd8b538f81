/*
 * Takes the command table and puts nothing into it.
 */
#include "commands/bodies.h"

namespace corvane {

void install_period_lifecycle_bodies(std::vector<CommandSpec>& table) { (void)table; }

}  // namespace corvane
