// Runs work that reads untrusted files with libraries that are not memory-safe
// in a short-lived child process, so a crash, a runaway allocation or an
// endless loop ends the child and never the program.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace corvane {

struct SandboxLimits {
  // Memory the work may add to what the process already maps.
  uint64_t memory_bytes = 512ull << 20;
  // Wall-clock time before the child is killed.
  std::chrono::milliseconds time{60'000};
};

enum class SandboxEnd : uint8_t {
  Finished,       // the work returned; `bytes` holds what it returned
  Crashed,        // a signal ended the child (a fault inside a library)
  OverLimit,      // out of memory or out of time
  CouldNotStart,  // no pipe or no fork; `bytes` holds the reason
};

struct SandboxOutcome {
  SandboxEnd end = SandboxEnd::CouldNotStart;
  std::string bytes;
};

// `work` runs in a forked copy of this process: it sees the caller's memory
// as it was, but nothing it changes comes back except the returned bytes.
// It must not log, lock or touch shared resources (only the calling thread
// exists in the child). An exception thrown by `work` counts as a crash,
// std::bad_alloc as over the limit.
SandboxOutcome run_sandboxed(const std::function<std::string()>& work, const SandboxLimits& limits = {});

}  // namespace corvane
