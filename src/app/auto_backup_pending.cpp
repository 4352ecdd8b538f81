// The automatic backups are not written yet: the closing run does nothing.
// The backups area replaces this file with the real run.
#include "app/auto_backup.h"

namespace corvane {

void run_auto_backup(AppState&, bool) {}

}  // namespace corvane
