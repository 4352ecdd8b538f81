// The actual figures by month (certified, actual cost, paid, each to date) and
// the cash-flow forecast built on the planned value.
#pragma once

#include <cstdint>
#include <string>

#include "auth/session.h"
#include "domain/schedule/distribution.h"
#include "domain/schedule/records.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Each series ascends by month key and holds the amount to date at the month's
// end; read one with amount_at_month.
struct MonthlyActuals {
  MonthAmountList certified;
  MonthAmountList actual_cost;
  MonthAmountList paid;
};

// Checks what the payment applications' view checks (read access, membership).
Result<MonthlyActuals> load_monthly_actuals(Connection& conn, const Session& s, int32_t project_id);

// Running totals of a query yielding (month text, sum of cents) in month order,
// with the project id as ?1.
Result<MonthAmountList> load_running_totals_by_month(Connection& conn, int32_t project_id, const std::string& sql);

// Checks read access to the cash flow, then to the BoQ and the payment
// applications through the loaders.
Result<CashFlowView> build_cash_flow_view(Connection& conn, const Session& s, int32_t project_id);

}  // namespace corvane
