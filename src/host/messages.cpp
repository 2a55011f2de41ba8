/*
 * Only the first "{}" is filled; a message without one comes back unchanged.
 */
#include "host/messages.h"

namespace kovalt {

std::string with_argument(std::string_view message, std::string_view argument) {
  std::string text(message);
  const auto slot = text.find("{}");
  if (slot != std::string::npos) text.replace(slot, 2, argument);
  return text;
}

}  // namespace kovalt
