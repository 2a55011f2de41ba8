// What automatic proxy detection or the configuration script answered, kept per origin and settings:
// detection that finds nothing may take seconds, and the build check makes a request for every file. A
// lookup that found no answer is kept only for a few minutes: a launcher started before the network or the
// VPN was up would otherwise go direct for the rest of its life.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

namespace kovalt::platform::windows {

// A proxy list (empty for a direct connection), or nothing when neither detection nor script could answer.
struct ProxyResolution {
  bool answered = false;
  std::string proxy;
  std::string bypass;
};

class ProxyResolutionCache {
 public:
  using Clock = std::chrono::steady_clock;
  // Automatic detection on, the script's address, the origin asked for.
  using Key = std::tuple<bool, std::string, std::string>;
  static constexpr auto kUnansweredKept = std::chrono::minutes(3);

  // The answer kept for the key, else what `resolve` answers now, which is then kept.
  ProxyResolution get(const Key& key, Clock::time_point now, const std::function<ProxyResolution()>& resolve);

 private:
  struct Entry {
    ProxyResolution resolution;
    Clock::time_point asked;
  };
  std::mutex mutex_;
  std::map<Key, Entry> entries_;
};

}  // namespace kovalt::platform::windows
