#include "platform/os_error.h"

#include <cstring>

namespace kovalt::platform {

std::string os_error_text(int code) {
  char buffer[256];
  // The GNU strerror_r returns the message, which may or may not be the buffer.
  const char* message = strerror_r(code, buffer, sizeof buffer);
  return std::string(message) + " (os error " + std::to_string(code) + ")";
}

// Both the system and the generic category hold errno values here.
std::string os_error_text(const std::error_code& error) { return os_error_text(error.value()); }

}  // namespace kovalt::platform
