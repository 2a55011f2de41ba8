/*
 * Lower-cases one code point through the wchar_t ctype of a C.UTF-8 locale built on first use;
 * without that locale only ASCII letters change.
 */
#include "platform/lower_case.h"

#include <locale>
#include <stdexcept>

namespace kovalt::platform {

namespace {

const std::ctype<wchar_t>& unicode_ctype() {
  static const std::locale locale = [] {
    try {
      return std::locale("C.UTF-8");
    } catch (const std::runtime_error&) {
      return std::locale::classic();  // ASCII case mapping only
    }
  }();
  return std::use_facet<std::ctype<wchar_t>>(locale);
}

}  // namespace

char32_t lower_case(char32_t c) {
  return static_cast<char32_t>(unicode_ctype().tolower(static_cast<wchar_t>(c)));
}

}  // namespace kovalt::platform
