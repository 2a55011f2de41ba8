#include "platform/build_target.h"

namespace kovalt::platform {

BuildTarget build_target() {
#if defined(__x86_64__)
  constexpr std::string_view arch = "x86_64";
#elif defined(__aarch64__)
  constexpr std::string_view arch = "aarch64";
#elif defined(__i386__)
  constexpr std::string_view arch = "i686";
#else
#error "unknown processor architecture"
#endif
  // Linux builds are released as Debian packages, installed by the desktop's package installer.
  return {.os = "linux", .arch = arch, .installer_kind = "deb"};
}

}  // namespace kovalt::platform
