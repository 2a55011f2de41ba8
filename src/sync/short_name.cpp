/*
 * Tests whether a file name has the shape of a Windows 8.3 short name. The name splits at its
 * first dot, the base and extension are measured in UTF-8 characters, and the base must end in a
 * tilde and a number with no leading zero.
 */
#include "sync/short_name.h"

#include <algorithm>

namespace kovalt {

namespace {

// Characters, not bytes, count: a short name may hold letters of the system's code page (Cyrillic too).
std::size_t character_count(std::string_view utf8) {
  return static_cast<std::size_t>(
      std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool has_short_name_form(std::string_view name) {
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (character_count(base) > 8 || character_count(extension) > 3 || extension.find('.') != std::string_view::npos)
    return false;
  const std::size_t tilde = base.rfind('~');
  if (tilde == std::string_view::npos || tilde == 0) return false;
  const std::string_view number = base.substr(tilde + 1);
  // LONGFI~1 passes; LONGFI~01, ~1 and LONGFI~ do not.
  return !number.empty() && number[0] != '0' && std::all_of(number.begin(), number.end(), is_digit);
}

}  // namespace kovalt
