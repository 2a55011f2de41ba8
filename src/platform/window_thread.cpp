/*
 * fn runs inline on the owner thread and gives true, otherwise post's result.
 */
#include "platform/window_thread.h"

namespace kovalt::platform {

bool WindowThread::run(std::function<void()> fn) const {
  if (!is_current()) return post(std::move(fn));
  fn();
  return true;
}

}  // namespace kovalt::platform
