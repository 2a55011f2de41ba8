#include "host/mod_folder_name.h"

#include "host/unicode_text.h"

namespace kovalt {

bool is_mod_folder_name(std::string_view dir) {
  return !dir.empty() && dir != "." && dir != ".." && dir.find_first_of("/\\:;") == std::string_view::npos &&
         !has_control_character(dir);
}

}  // namespace kovalt
