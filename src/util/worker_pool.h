// One pool of worker threads for the whole process, one worker per logical
// processor, made on first use, and a parallel map over a list on it. Jobs
// that run at the same time share the pool; each map waits only for its own
// tasks.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace corvane {

class WorkerPool {
 public:
  static WorkerPool& shared();
  explicit WorkerPool(size_t workers);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Runs every task on the pool and returns once all of them have run.
  void run_all(std::vector<std::function<void()>> tasks);

 private:
  void work();
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// fn applied to every element on the shared pool; the answers keep the list's
// order whatever order the work finishes in. fn must not throw.
template <class T, class F>
auto parallel_map(const std::vector<T>& items, F fn) -> std::vector<std::invoke_result_t<F&, const T&>> {
  std::vector<std::invoke_result_t<F&, const T&>> out(items.size());
  std::vector<std::function<void()>> tasks;
  tasks.reserve(items.size());
  for (size_t i = 0; i < items.size(); ++i) tasks.emplace_back([&, i] { out[i] = fn(items[i]); });
  WorkerPool::shared().run_all(std::move(tasks));
  return out;
}

}  // namespace corvane
