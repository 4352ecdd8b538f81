// The user's page setup for PDF reports, kept as the "pageSetup" row of
// user_settings.
#pragma once

#include "auth/session.h"
#include "domain/reports/records.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// "Choose a paper size and orientation." for a paper or orientation outside
// its list (exact words); the record is stored as given otherwise.
Status save_page_setup(Connection& conn, const Session& s, const PageSetup& setup);

}  // namespace corvane
