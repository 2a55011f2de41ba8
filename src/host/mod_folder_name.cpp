/*
 * Adds the launcher's own exclusions to the portable-name rules, and compares against the
 * lock-file name in lower case.
 */
#include "host/mod_folder_name.h"

#include "host/mods.h"
#include "host/portable_name.h"
#include "host/unicode_text.h"

namespace kovalt {

bool is_mod_folder_name(std::string_view dir) {
  return is_portable_name(dir) && dir.find(';') == std::string_view::npos && !has_control_character(dir) &&
         lower_case(dir) != kCheckLockFile;
}

}  // namespace kovalt
