/*
 * Runs queued closures on a fixed set of threads: run_all puts a batch on the one queue, the
 * workers take tasks from its front, and a latch made for that batch wakes the caller when its
 * last task is done.
 */
#include "util/worker_pool.h"

#include <algorithm>
#include <memory>

namespace corvane {

WorkerPool& WorkerPool::shared() {
  // hardware_concurrency may answer 0, and a pool with no worker would leave run_all waiting for
  // ever.
  static WorkerPool pool(std::max(1u, std::thread::hardware_concurrency()));
  return pool;
}

WorkerPool::WorkerPool(size_t workers) {
  threads_.reserve(workers);
  for (size_t i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  cv_.notify_all();
  for (auto& t : threads_) t.join();
}

void WorkerPool::work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mu_);
      cv_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Stopping alone does not end a worker: tasks still queued are run first.
      if (queue_.empty()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task();
  }
}

void WorkerPool::run_all(std::vector<std::function<void()>> tasks) {
  if (tasks.empty()) return;
  // Counted down by the tasks; the caller waits on its own latch.
  struct Latch {
    std::mutex mu;
    std::condition_variable cv;
    size_t left = 0;
  };
  // Shared with the tasks, as the caller may return while the last one is still unlocking the
  // latch.
  auto latch = std::make_shared<Latch>();
  latch->left = tasks.size();
  {
    std::lock_guard lock(mu_);
    for (auto& t : tasks) {
      queue_.emplace_back([latch, t = std::move(t)] {
        t();
        std::lock_guard l(latch->mu);
        if (--latch->left == 0) latch->cv.notify_all();
      });
    }
  }
  cv_.notify_all();
  std::unique_lock l(latch->mu);
  latch->cv.wait(l, [&] { return latch->left == 0; });
}

}  // namespace corvane
