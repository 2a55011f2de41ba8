#include "host/portable_name.h"

#include "host/unicode_text.h"

#include <algorithm>
#include <array>

namespace kovalt {

namespace {

// Windows takes a name as a device when the part before its first dot, spaces at its end left out, is one of
// these (CONIN$ and CONOUT$ open the console); the digits 1 to 3 of COM and LPT count in their superscript
// forms (UTF-8) too.
bool is_device_name(std::string_view name) {
  std::string_view base = name.substr(0, name.find('.'));
  while (base.ends_with(' ')) base.remove_suffix(1);
  static constexpr std::array<std::string_view, 6> kDevices = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  if (std::any_of(kDevices.begin(), kDevices.end(),
                  [&](std::string_view d) { return equal_ascii_case_blind(base, d); }))
    return true;
  if (base.size() < 4 ||
      !(equal_ascii_case_blind(base.substr(0, 3), "COM") || equal_ascii_case_blind(base.substr(0, 3), "LPT")))
    return false;
  const std::string_view number = base.substr(3);
  return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\u00B9" || number == "\u00B2" ||
         number == "\u00B3";
}

// Control characters and those that Windows reserves for paths, wildcards and redirection.
bool is_unheld_character(char c) {
  switch (c) {
    case '<':
    case '>':
    case ':':
    case '"':
    case '/':
    case '\\':
    case '|':
    case '?':
    case '*': return true;
    default: return static_cast<unsigned char>(c) < 0x20;
  }
}

}  // namespace

bool is_portable_name(std::string_view name) {
  if (name.empty() || name.ends_with('.') || name.ends_with(' ')) return false;  // "." and ".." too
  const bool has_unheld_character = std::any_of(name.begin(), name.end(), is_unheld_character);
  return !has_unheld_character && !is_device_name(name);
}

}  // namespace kovalt
