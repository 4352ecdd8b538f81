// The steps that run after the twentieth and twenty-first migrations' texts:
// the certificates issued before their figures, then their rows, were kept
// keep those they show at that moment, so a workspace reads after the
// migration exactly as before it.
#pragma once

#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Values every certified or paid application of every project as the views
// of schema 19 value it and stores its figures. Inside the migration's
// transaction.
Status keep_figures_issued_before_schema_20(Connection& conn);

// Stores the rows and bills every certified or paid application of every
// project shows in the views of schema 20. Inside the migration's transaction.
Status keep_rows_issued_before_schema_21(Connection& conn);

}  // namespace corvane
