// What a command-line tool (pdfinfo, pdftotext …) prints, for tests that
// check a written file with tools independent of the application.
#pragma once

#include <cstdio>
#include <string>

namespace corvane::testing {

// The standard output of `cmd` run by the shell; empty when it cannot start.
inline std::string tool_output(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

}  // namespace corvane::testing
