// What the demo builder carries from step to step of one project: the
// project, its generator, its dates and the item lists later steps take
// their records from. The steps themselves live in the demo_*.cpp files.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "auth/session.h"
#include "domain/files/demo.h"
#include "util/date.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

struct DemoBuild {
  Connection& conn;
  const Session& session;
  const DemoSpec& spec;
  Date start;
  DemoRng rng;
  int32_t project_id = 0;
  int periods = 0;    // P
  int periods_1 = 1;  // max(P, 1)
  int months = 18;    // the contract's duration, max(P, 12) + 6

  // Measured items of the imported bill (id, description) and the sum items.
  std::vector<std::pair<int32_t, std::string>> measured;
  std::vector<int32_t> sums;
  // Read again after the variations: the items valued in the periods.
  std::vector<DemoItem> quantities;
  std::deque<int32_t> id_queue;

  DemoBuild(Connection& c, const Session& s, const DemoSpec& sp, const Date& st, uint64_t seed)
      : conn(c), session(s), spec(sp), start(st), rng(seed) {
    periods = static_cast<int>(sp.periods);
    periods_1 = periods > 0 ? periods : 1;
    months = (periods > 12 ? periods : 12) + 6;
  }

  // Every write quotes the version stored at that moment.
  Result<int32_t> version();
  Date month_end(int k) const { return demo_month_end(start, k); }
  std::string month_end_text(int k) const { return month_end(k).to_string(); }
  uint32_t draw(uint32_t n) { return rng.below(n); }
};

// n written with at least `width` digits, leading zeros.
std::string demo_padded(int64_t n, int width);
// "q.ff": q, a point and f in two digits.
std::string demo_cents_text(uint32_t q, uint32_t f);

// The steps, in order.
Status demo_project_and_bill(DemoBuild& b, const std::string& code, const std::string& name,
                             const std::string& client);  // 1-3
Status demo_sums_and_variations(DemoBuild& b);            // 4-5
Status demo_site_records(DemoBuild& b);                   // 6-10
Status demo_periods(DemoBuild& b);                        // 11-12
Status demo_subcontracts(DemoBuild& b);                   // 13
Status demo_registers_and_notices(DemoBuild& b);          // 14-15
Status demo_pricing_and_tasks(DemoBuild& b);              // 16-18

}  // namespace corvane
