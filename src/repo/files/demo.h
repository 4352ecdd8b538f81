// The demo projects: three complete projects written through the ordinary
// write services, so every check, version step, membership row and audit
// event applies to them as to data entered by hand.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "auth/session.h"
#include "domain/files/demo.h"
#include "util/date.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

struct DemoProject {
  std::string code;
  std::string name;
  std::string client;
  Date start;
};

// Builds one demo project and answers its id, or the first error of any
// service it calls, unchanged. The caller decides the transaction.
Result<int32_t> seed_demo_project(Connection& conn, const Session& s, const DemoProject& project, const DemoSpec& spec,
                                  uint64_t seed);

// The command's work after the session gate: the access, edition and
// administrator checks, the refusal when a demo project is already there,
// then the three projects. Each project is written in one transaction, so a
// failure leaves no part of the project it was building.
Result<std::vector<int32_t>> add_demo_projects(Connection& conn, const Session& s);

}  // namespace corvane
