// What this build is: its system, processor architecture and installer kind, as release documents name
// them (such as "linux", "x86_64", "deb").
#pragma once

#include <string_view>

namespace kovalt::platform {

struct BuildTarget {
  std::string_view os;
  std::string_view arch;
  std::string_view installer_kind;
};

BuildTarget build_target();

}  // namespace kovalt::platform
