// Text helpers for names the player or the system gives (UTF-8).
#pragma once

#include <string>
#include <string_view>

namespace kovalt {

// Lower-cased by Unicode's simple case mapping (for case-blind matching of folder and program names).
std::string lower_case(std::string_view text);

// Without Unicode White_Space at either end.
std::string_view trim_white_space(std::string_view text);

// Whether the texts are equal when the letters A to Z are taken as a to z; other characters compare as they are.
bool equal_ascii_case_blind(std::string_view a, std::string_view b);

// Whether every byte is an ASCII digit (true for the empty text).
bool is_ascii_digits(std::string_view text);

// Whether the text holds a control character (U+0000 to U+001F, U+007F to U+009F).
bool has_control_character(std::string_view text);

// The text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string valid_utf8(std::string_view text);

}  // namespace kovalt
