#ifdef _WIN32
#include "platform/windows/proxy_resolution_cache.h"

#include <gtest/gtest.h>

namespace kovalt::platform::windows {
namespace {

using namespace std::chrono_literals;
using Cache = ProxyResolutionCache;

// A launcher started before the network was up: detection finds nothing at first, and is asked again once
// that answer has been kept for a few minutes; an answer that came is kept for good.
TEST(ProxyResolutionCache, KeepsAnswersForGoodAndNoAnswerForAFewMinutes) {
  Cache cache;
  const Cache::Key key{true, "", "https://storage.example"};
  const auto start = Cache::Clock::now();
  int asked = 0;
  ProxyResolution next;  // what detection answers when asked
  const auto ask = [&](Cache::Clock::duration later) {
    return cache.get(key, start + later, [&] {
      ++asked;
      return next;
    });
  };

  EXPECT_FALSE(ask(0s).answered);
  EXPECT_FALSE(ask(Cache::kUnansweredKept - 1s).answered);
  EXPECT_EQ(asked, 1) << "no answer is kept for a while";

  next = {true, "proxy.lan:3128", ""};
  EXPECT_EQ(ask(Cache::kUnansweredKept).proxy, "proxy.lan:3128");
  EXPECT_EQ(asked, 2) << "asked again once no answer was kept long enough";

  next = {};
  EXPECT_EQ(ask(Cache::kUnansweredKept + 24h).proxy, "proxy.lan:3128");
  EXPECT_EQ(asked, 2) << "an answer is kept for good";

  const Cache::Key other{true, "", "https://status.example"};
  cache.get(other, start, [&] {
    ++asked;
    return next;
  });
  EXPECT_EQ(asked, 3) << "each origin is asked for itself";
}

}  // namespace
}  // namespace kovalt::platform::windows
#endif
