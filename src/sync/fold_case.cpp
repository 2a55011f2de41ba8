#include "sync/fold_case.h"

#include "host/unicode_text.h"

#include <algorithm>
#include <cstdint>

namespace kovalt {

namespace {

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char fold_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// FNV-1a over the bytes with ASCII letters folded.
std::size_t hash_ascii_folded(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(fold_ascii(c));
    hash *= 1099511628211ull;
  }
  return static_cast<std::size_t>(hash);
}

}  // namespace

std::string fold_case(std::string_view text) {
  std::string folded;
  fold_case_into(text, folded);
  return folded;
}

void fold_case_into(std::string_view text, std::string& folded) {
  if (!is_ascii(text)) {
    folded = lower_case(text);
    return;
  }
  folded.assign(text);
  for (char& c : folded) c = fold_ascii(c);
}

// Other Unicode letters may fold to ASCII ones (the Kelvin sign to "k"), so texts that are not all ASCII
// are folded in full.
std::size_t FoldedHash::operator()(std::string_view text) const {
  return hash_ascii_folded(is_ascii(text) ? text : lower_case(text));
}

bool FoldedEqual::operator()(std::string_view a, std::string_view b) const {
  if (is_ascii(a) && is_ascii(b)) return equal_ascii_case_blind(a, b);
  return fold_case(a) == fold_case(b);
}

}  // namespace kovalt
