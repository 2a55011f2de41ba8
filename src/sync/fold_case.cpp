#include "sync/fold_case.h"

#include "host/unicode_text.h"

#include <algorithm>

namespace kovalt {

std::string fold_case(std::string_view text) {
  if (!std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return lower_case(text);
  std::string folded(text);
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return folded;
}

}  // namespace kovalt
