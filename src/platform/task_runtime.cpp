#include "platform/task_runtime.h"

#include <algorithm>
#include <thread>

namespace kovalt::platform {

TaskRuntime& TaskRuntime::global() {
  // Never destroyed: tasks may still be running on it while the process exits.
  static auto* runtime = new TaskRuntime(std::max(2u, std::thread::hardware_concurrency()), 16);
  return *runtime;
}

}  // namespace kovalt::platform
