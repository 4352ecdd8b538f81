#include "app/jobs.h"

namespace corvane {

struct JobHub::Impl {
  std::shared_ptr<EventEmitter> emitter;
  std::shared_ptr<ConnectionPool> pool;
};

JobHub::JobHub(std::shared_ptr<EventEmitter> emitter, std::shared_ptr<ConnectionPool> pool)
    : impl_(std::make_unique<Impl>(Impl{std::move(emitter), std::move(pool)})) {}
JobHub::~JobHub() = default;
void JobHub::shutdown() {}

}  // namespace corvane
