// Areas whose bodies are not written yet install nothing; each area removes
// its line here when it brings its own installer.
#include "commands/bodies.h"

namespace corvane {

}  // namespace corvane
