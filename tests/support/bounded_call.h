// A call that must not wait for good (on a pipe, say): it runs on a thread of its own, and when it has not
// returned in time the test program ends at once with a failure, since the waiting thread still uses what the
// test holds.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace kovalt::test {

template <class T>
T call_within(std::chrono::seconds limit, std::function<T()> call) {
  auto done = std::make_shared<std::promise<T>>();
  auto result = done->get_future();
  std::thread([done, call = std::move(call)] { done->set_value(call()); }).detach();
  if (result.wait_for(limit) != std::future_status::ready) {
    ADD_FAILURE() << "the call waits and does not return";
    std::_Exit(1);
  }
  return result.get();
}

}  // namespace kovalt::test
