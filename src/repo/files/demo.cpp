// The demo projects command and the builder's order of work. Each project is
// written inside one transaction of its own: the services it calls then run
// as savepoints of it, so a refusal half way leaves nothing of that project
// behind and a later call is not refused because of a broken demo.
#include "repo/files/demo.h"

#include <array>

#include "repo/dashboard/reads.h"
#include "repo/files/demo_build.h"
#include "repo/project_write.h"

namespace corvane {

namespace {

struct DemoEntry {
  const char* code;
  const char* name;
  const char* client;
  Date start;
  uint32_t periods;
  uint32_t paid_periods;
  uint64_t seed;
};

const std::array<DemoEntry, 3> kDemoProjects = {{
    {"DEMO-ST", "Sample Tower \u2013 Riyadh", "Example Developments", {2026, 1, 1}, 4, 1, 11},
    {"DEMO-GV", "Garden Villas \u2013 Jeddah", "Example Homes", {2026, 3, 1}, 3, 1, 22},
    {"DEMO-LH", "Logistics Hub \u2013 Dammam", "Example Logistics", {2026, 5, 1}, 2, 0, 33},
}};

// The two early warnings of the first project's dashboard, by column key.
const std::array<InputValues, 2> kEarlyWarnings = {{
    {{"ref", "EW-001"},
     {"raised_date", "2026-03-10"},
     {"title", "Late approval of fa\u00e7ade samples"},
     {"description", "Fa\u00e7ade samples still awaiting approval; procurement at risk."},
     {"raised_by", "Project manager"},
     {"likelihood", "High"},
     {"potential_cost", "120000"}},
    {{"ref", "EW-002"},
     {"raised_date", "2026-04-02"},
     {"title", "Rebar price increase"},
     {"description", "Supplier notified a 6 % increase from next month."},
     {"raised_by", "Commercial manager"},
     {"likelihood", "Medium"},
     {"potential_cost", "85000"}},
}};

Status refuse_when_present(Connection& conn) {
  for (const DemoEntry& d : kDemoProjects) {
    auto st = conn.query("SELECT COUNT(*) FROM projects WHERE code = ?1 AND deleted_at IS NULL", std::string(d.code));
    if (!st.ok()) return CommandError::database(st.error().message);
    auto row = st->step();
    if (!row.ok()) return CommandError::database(row.error().message);
    if (row.value() && st->int64(0) > 0)
      return CommandError::invalid("The demo projects are already in this workspace.");
  }
  return {};
}

Result<int32_t> seed_with_warnings(Connection& conn, const Session& s, const DemoEntry& d, size_t index) {
  DemoSpec spec;
  spec.periods = d.periods;
  spec.paid_periods = d.paid_periods;
  CVZ_TRY_ASSIGN(Transaction tx, Transaction::immediate(conn));
  CVZ_TRY_ASSIGN(const int32_t id,
                 seed_demo_project(conn, s, DemoProject{d.code, d.name, d.client, d.start}, spec, d.seed));
  if (index == 0) {
    for (const InputValues& warning : kEarlyWarnings) {
      CVZ_TRY_ASSIGN(const int32_t version, read_project_version(conn, id));
      CVZ_TRY_STATUS(save_input_row(conn, s, id, version, "early_warnings", std::nullopt, warning));
    }
  }
  CVZ_TRY_STATUS(tx.commit());
  return id;
}

}  // namespace

Result<int32_t> seed_demo_project(Connection& conn, const Session& s, const DemoProject& project, const DemoSpec& spec,
                                  uint64_t seed) {
  DemoBuild b(conn, s, spec, project.start, seed);
  CVZ_TRY_STATUS(demo_project_and_bill(b, project.code, project.name, project.client));
  CVZ_TRY_STATUS(demo_sums_and_variations(b));
  CVZ_TRY_STATUS(demo_site_records(b));
  CVZ_TRY_STATUS(demo_periods(b));
  CVZ_TRY_STATUS(demo_subcontracts(b));
  CVZ_TRY_STATUS(demo_registers_and_notices(b));
  CVZ_TRY_STATUS(demo_pricing_and_tasks(b));
  return b.project_id;
}

Result<std::vector<int32_t>> add_demo_projects(Connection& conn, const Session& s) {
  // One answer for every role that is not the administrator's; an
  // administrator still meets the edition's refusal.
  if (!s.is_admin) return CommandError::forbidden("Only an administrator can add the demo projects.");
  CVZ_TRY_STATUS(require_module_access(conn, s, WindowKey::Projects, Access::Write, false, 0));
  CVZ_TRY_STATUS(refuse_when_present(conn));
  std::vector<int32_t> ids;
  for (size_t i = 0; i < kDemoProjects.size(); ++i) {
    CVZ_TRY_ASSIGN(const int32_t id, seed_with_warnings(conn, s, kDemoProjects[i], i));
    ids.push_back(id);
  }
  return ids;
}

}  // namespace corvane
