/*
 * Adds no entries: the installer leaves the given command table unchanged.
 */
#include "commands/bodies.h"

namespace corvane {

void install_period_edit_bodies(std::vector<CommandSpec>& table) { (void)table; }

}  // namespace corvane
