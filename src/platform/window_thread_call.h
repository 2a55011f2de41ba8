// Runs a function on the window thread and waits for its result. At once when already on that thread.
#pragma once

#include "platform/web_shell.h"

#include <future>
#include <memory>
#include <type_traits>

namespace kovalt::platform {

template <class Fn>
std::invoke_result_t<Fn> call_on_window_thread(AppHandle& app, Fn fn) {
  auto job = std::make_shared<std::packaged_task<std::invoke_result_t<Fn>()>>(std::move(fn));
  auto result = job->get_future();
  app.run_on_window_thread([job] { (*job)(); });
  return result.get();
}

}  // namespace kovalt::platform
