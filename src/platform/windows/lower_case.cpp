/*
 * Lowers case by the invariant locale. A whole wide string goes through LCMapStringEx twice, first
 * for the length and then for the text. A single code point is written as one or two UTF-16 units,
 * lowered as a string and decoded back.
 */
#include "platform/lower_case.h"

#include "platform/windows/wide_lower_case.h"

#include <windows.h>

namespace kovalt::platform {

std::wstring windows::lower_case(std::wstring_view text) {
  if (text.empty()) return {};
  // The invariant locale maps by Unicode alone, without a language's special cases.
  const int length = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, text.data(), static_cast<int>(text.size()),
                                   nullptr, 0, nullptr, nullptr, 0);
  std::wstring lower(static_cast<std::size_t>(length), L'\0');
  LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, text.data(), static_cast<int>(text.size()), lower.data(),
                length, nullptr, nullptr, 0);
  return lower;
}

char32_t lower_case(char32_t c) {
  std::wstring units;
  if (c < 0x10000) {
    units = {static_cast<wchar_t>(c)};
  } else {
    // Above the basic plane a code point becomes a surrogate pair: U+10400 gives 0x10400 - 0x10000
    // = 0x400, so 0xD800 + 1 = 0xD801 and 0xDC00 + 0 = 0xDC00.
    units = {static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10)), static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF))};
  }
  const std::wstring lowered = windows::lower_case(units);
  // A mapping that changes the number of units, or that does not give a valid pair, keeps the
  // original character.
  if (lowered.size() != units.size()) return c;
  if (lowered.size() == 1) return lowered[0];
  if (lowered[0] < 0xD800 || lowered[0] > 0xDBFF || lowered[1] < 0xDC00 || lowered[1] > 0xDFFF) return c;
  return 0x10000 + ((static_cast<char32_t>(lowered[0]) - 0xD800) << 10) + (static_cast<char32_t>(lowered[1]) - 0xDC00);
}

}  // namespace kovalt::platform
