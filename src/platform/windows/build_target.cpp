#include "platform/build_target.h"

namespace kovalt::platform {

BuildTarget build_target() {
  // Windows builds are released as NSIS installers for 64-bit Windows.
  return {.os = "windows", .arch = "x86_64", .installer_kind = "nsis"};
}

}  // namespace kovalt::platform
