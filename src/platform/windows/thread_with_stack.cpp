/*
 * Runs fn on a new thread whose stack reservation is stack_bytes and blocks until that thread
 * ends, so fn may be passed by reference and may use the caller's locals; a failure to start or to
 * wait comes back as the system's error text.
 */
#include "platform/thread_with_stack.h"

#include "platform/os_error.h"

#include <windows.h>
#include <process.h>

namespace kovalt::platform {

Result<void> run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& fn) {
  // _beginthreadex rather than CreateThread: the C runtime sets itself up on the new thread.
  const auto thread = reinterpret_cast<HANDLE>(_beginthreadex(
      nullptr, static_cast<unsigned>(stack_bytes),
      [](void* arg) -> unsigned {
        (*static_cast<const std::function<void()>*>(arg))();
        return 0;
      },
      const_cast<std::function<void()>*>(&fn), STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
  if (!thread) return Failure{os_error_text(static_cast<int>(GetLastError()))};
  const bool joined = WaitForSingleObject(thread, INFINITE) != WAIT_FAILED;
  // The code is read before CloseHandle, whose own call could replace the last error left by a
  // failed wait.
  const DWORD error = GetLastError();
  CloseHandle(thread);
  if (!joined) return Failure{os_error_text(static_cast<int>(error))};
  return {};
}

}  // namespace kovalt::platform
