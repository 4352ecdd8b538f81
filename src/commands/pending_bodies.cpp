// Areas whose bodies are not written yet install nothing; each area removes
// its line here when it brings its own installer.
#include "commands/bodies.h"

namespace corvane {

void install_workspace_bodies(std::vector<CommandSpec>&) {}
void install_app_bodies(std::vector<CommandSpec>&) {}
void install_user_bodies(std::vector<CommandSpec>&) {}

}  // namespace corvane
