// The step that runs after the twentieth migration's text: the certificates
// issued before their figures were kept keep the figures they show at that
// moment, so a workspace reads after the migration exactly as before it.
#pragma once

#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Values every certified or paid application of every project as the views
// of schema 19 value it and stores its figures. Inside the migration's
// transaction.
Status keep_figures_issued_before_schema_20(Connection& conn);

}  // namespace corvane
