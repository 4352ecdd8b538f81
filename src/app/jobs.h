// Background jobs: a worker thread per job, progress events, cancellation.
#pragma once

#include <memory>

#include "app/app_state.h"
#include "app/pool.h"

namespace corvane {

class JobHub {
 public:
  JobHub(std::shared_ptr<EventEmitter> emitter, std::shared_ptr<ConnectionPool> pool);
  ~JobHub();
  // Asks every running job to stop and waits for its worker to end; called
  // before the workspace is closed or replaced.
  void shutdown();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace corvane
