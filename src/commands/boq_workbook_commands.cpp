/*
 * Supplies an install function that leaves the command table as it was.
 */
#include "commands/bodies.h"

namespace corvane {

void install_boq_workbook_bodies(std::vector<CommandSpec>& table) { (void)table; }

}  // namespace corvane
