/*
 * Answers from the KOVALT_SHARED_PROCESS_LIST variable: its text when it is set, even if empty,
 * and nothing when it is unset.
 */
#include "support/shared_process_list.h"

#include <cstdlib>

namespace kovalt::test {

std::optional<std::string> shared_process_list() {
  if (const char* why = std::getenv("KOVALT_SHARED_PROCESS_LIST")) return std::string(why);
  return std::nullopt;
}

}  // namespace kovalt::test
