/*
 * Steps through UTF-8 text one code point at a time with decode_at, which the Unicode-aware
 * helpers all share. Each caller decides what to do with bytes it rejects: lower_case keeps them,
 * has_control_character skips them and valid_utf8 replaces them. lower_case re-encodes each mapped
 * point with append_utf8. trim_white_space tests both ends with is_white_space.
 */
#include "host/unicode_text.h"

#include "platform/lower_case.h"

#include <algorithm>
#include <optional>

namespace kovalt {

namespace {

// length is the number of bytes the sequence took, so callers advance by it.
struct CodePoint {
  char32_t value;
  std::size_t length;
};

// The code point starting at `at`, or nothing when the bytes there are no valid UTF-8 sequence.
std::optional<CodePoint> decode_at(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  // An ASCII byte is a whole character, with no further checks.
  if (lead < 0x80) return CodePoint{lead, 1};
  std::size_t length;
  char32_t value;
  char32_t minimum;
  if ((lead & 0xE0) == 0xC0) {
    // Example: C3 A9 gives 0x03 from the lead, then (0x03 << 6) | 0x29 = 0xE9, with length 2.
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    // Continuation bytes (10xxxxxx) and leads of 0xF8 and above cannot start a sequence.
    return std::nullopt;
  }
  // A sequence cut off by the end of the text is invalid.
  if (at + length > text.size()) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return std::nullopt;
    value = (value << 6) | (byte(at + i) & 0x3F);
  }
  // Rejects overlong forms (C0 80 decodes to 0, below the 0x80 minimum), points past U+10FFFF and
  // surrogate halves.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  return CodePoint{value, length};
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

std::string lower_case(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto point = decode_at(text, at);
    if (!point) {
      out += text[at++];  // not a character: kept as it is
      continue;
    }
    append_utf8(out, platform::lower_case(point->value));
    at += point->length;
  }
  return out;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const auto point = decode_at(text, begin);
    if (!point || !is_white_space(point->value)) break;
    begin += point->length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // Step back to the start of the last character.
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    const auto point = decode_at(text, start);
    // Stepping back stops at begin, so a stray continuation byte there decodes as invalid and ends
    // the trimming. A valid point that does not end exactly at end also stops it.
    if (!point || start + point->length != end || !is_white_space(point->value)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

bool equal_ascii_case_blind(std::string_view a, std::string_view b) {
  // Only ASCII letters fold; the bytes of multi-byte characters must match exactly.
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

bool is_ascii_digits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool has_control_character(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto point = decode_at(text, at);
    if (!point) {
      // Invalid bytes are passed over one at a time and never count as control characters.
      ++at;
      continue;
    }
    // Covers the C0 controls, DEL and the C1 range.
    if (point->value < 0x20 || (point->value >= 0x7F && point->value <= 0x9F)) return true;
    at += point->length;
  }
  return false;
}

std::string valid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    if (const auto point = decode_at(text, at)) {
      out.append(text.substr(at, point->length));
      at += point->length;
    } else {
      // Each rejected byte gets its own U+FFFD. Example: E2 82 at the end of the text fails as a
      // cut-off sequence, then 82 fails as a lead, giving two replacements.
      out += "\xEF\xBF\xBD";
      ++at;
    }
  }
  return out;
}

}  // namespace kovalt
