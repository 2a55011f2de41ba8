/*
 * Runs fn on a new pthread with the given stack size and joins it, so the caller blocks until fn
 * returns and fn can be passed by address.
 */
#include "platform/thread_with_stack.h"

#include "platform/os_error.h"

#include <pthread.h>

namespace kovalt::platform {

Result<void> run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& fn) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  int code = pthread_attr_setstacksize(&attributes, stack_bytes);
  pthread_t thread;
  if (code == 0)
    code = pthread_create(
        &thread, &attributes,
        [](void* arg) -> void* {
          (*static_cast<const std::function<void()>*>(arg))();
          return nullptr;
        },
        const_cast<std::function<void()>*>(&fn));
  pthread_attr_destroy(&attributes);
  if (code == 0) code = pthread_join(thread, nullptr);
  // The code of the first failing step, whether setting the size, creating or joining, becomes the
  // failure text.
  if (code != 0) return Failure{os_error_text(code)};
  return {};
}

}  // namespace kovalt::platform
