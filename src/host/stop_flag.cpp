/*
 * Defines the one shared stop flag, lowered at start.
 */
#include "host/stop_flag.h"

namespace kovalt {

std::atomic<bool> stop_requested{false};

}  // namespace kovalt
