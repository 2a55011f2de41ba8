#include "platform/windows/proxy_resolution_cache.h"

namespace kovalt::platform::windows {

ProxyResolution ProxyResolutionCache::get(const Key& key, Clock::time_point now,
                                          const std::function<ProxyResolution()>& resolve) {
  {
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(key);
    if (found != entries_.end() && (found->second.resolution.answered || now - found->second.asked < kUnansweredKept))
      return found->second.resolution;
  }
  // Asked without the lock: a slow detection holds up no other origin.
  const ProxyResolution resolution = resolve();
  std::lock_guard lock(mutex_);
  return (entries_[key] = Entry{resolution, now}).resolution;
}

}  // namespace kovalt::platform::windows
