/*
 * Runs small pieces of work through run_sandboxed and checks that only their bytes and the way
 * they ended come back to the parent. Each test passes a callable and reads the end and the bytes
 * of the result. The failing pieces share tight limits and must report Crashed or OverLimit with
 * no bytes.
 */
#include "util/sandbox.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace corvane {
namespace {

using namespace std::chrono_literals;

TEST(Sandbox, ReturnsTheBytesOfTheWork) {
  std::string big(300'000, 'x');  // more than one pipe buffer
  // A leading NUL would empty the result if it were carried as a C string.
  big[0] = '\0';
  auto out = run_sandboxed([&] { return big; });
  EXPECT_EQ(out.end, SandboxEnd::Finished);
  EXPECT_EQ(out.bytes, big);
}

TEST(Sandbox, ChangesInTheChildStayThere) {
  int seen = 1;
  auto out = run_sandboxed([&] {
    seen = 2;
    return std::string("done");
  });
  EXPECT_EQ(out.end, SandboxEnd::Finished);
  EXPECT_EQ(seen, 1);
}

TEST(Sandbox, FailuresOfTheWorkEndOnlyTheChild) {
  struct Case {
    const char* name;
    std::function<std::string()> work;
    SandboxEnd end;
  };
  SandboxLimits limits{.memory_bytes = 64ull << 20, .time = 1500ms};
  std::vector<Case> cases = {
      {"segfault",
       [] {
         std::raise(SIGSEGV);
         return std::string("unreached");
       },
       SandboxEnd::Crashed},
      {"abort", []() -> std::string { std::abort(); }, SandboxEnd::Crashed},
      {"throws", []() -> std::string { throw std::runtime_error("bad"); }, SandboxEnd::Crashed},
      {"allocates beyond the limit",
       [] {
         std::vector<std::string> hog;
         // Each string takes 1 MiB, so the 64 MiB limit is met within 64 rounds; that must count
         // as OverLimit, not as Crashed like the exception above.
         for (;;) hog.emplace_back(1 << 20, 'a');
         return std::string("unreached");
       },
       SandboxEnd::OverLimit},
      {"never ends",
       [] {
         // The volatile read keeps the compiler from assuming that the loop ends and removing it.
         volatile bool forever = true;
         while (forever) {
         }
         return std::string("unreached");
       },
       SandboxEnd::OverLimit},
  };
  for (const auto& c : cases) {
    auto out = run_sandboxed(c.work, limits);
    EXPECT_EQ(out.end, c.end) << c.name;
    EXPECT_TRUE(out.bytes.empty()) << c.name;
  }
}

}  // namespace
}  // namespace corvane
