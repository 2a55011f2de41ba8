// The asynchronous runtime of the task commands: a pool of worker threads for the tasks and a separate
// pool for blocking work (files, HTTP, UDP), so that a long build check never starves the other tasks.
#pragma once

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>

#include <functional>
#include <future>
#include <type_traits>

namespace kovalt::platform {

class TaskRuntime {
 public:
  TaskRuntime(unsigned workers, unsigned blocking_threads) : workers_(workers), blocking_(blocking_threads) {}

  // The process-wide runtime.
  static TaskRuntime& global();

  void spawn(std::function<void()> task) { asio::post(workers_, std::move(task)); }

  // Runs work on the blocking pool and waits for its result (called from a task).
  template <class Work>
  std::invoke_result_t<Work> run_blocking(Work work) {
    std::packaged_task<std::invoke_result_t<Work>()> job(std::move(work));
    auto result = job.get_future();
    asio::post(blocking_, std::move(job));
    return result.get();
  }

 private:
  asio::thread_pool workers_;
  asio::thread_pool blocking_;
};

}  // namespace kovalt::platform
