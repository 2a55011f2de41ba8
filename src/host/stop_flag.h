// Raised by sync_stop and win_close, cleared when a build check starts, polled by the running check.
#pragma once

#include <atomic>

namespace kovalt {

extern std::atomic<bool> stop_requested;

}  // namespace kovalt
