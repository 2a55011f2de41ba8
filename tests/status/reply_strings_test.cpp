/*
 * Table tests for read_nul_string, which reads a NUL-terminated string from a byte vector at a
 * cursor and replaces invalid UTF-8, and for find_time_token, which picks a time from a
 * comma-separated keyword list.
 */
#include "status/read_nul_string.h"
#include "status/time_token.h"

#include <gtest/gtest.h>

#include <vector>

namespace kovalt {
namespace {

// One read: input bytes, start cursor, the expected text and the expected cursor after the read.
struct NulStringCase {
  const char* label;
  std::string bytes;
  std::size_t cursor;
  std::string text;
  std::size_t cursor_after;
};

TEST(ReadNulString, ReadsToTheNulOrTheEndAndMovesTheCursorPastIt) {
  // Without a NUL the cursor ends at size + 1, as if one more NUL followed the last byte. For
  // example, "abc" read from 1 gives "bc" and cursor 4, and a start past the end also gives 4.
  // Each invalid byte becomes the three-byte U+FFFD, including the lone 0xC3 before '('.
  const NulStringCase cases[] = {
      {"up to the NUL", std::string("ab\0cd", 5), 0, "ab", 3},
      {"second string", std::string("ab\0cd\0", 6), 3, "cd", 6},
      {"empty string", std::string("\0x", 2), 0, "", 1},
      {"no NUL: to the end, cursor at length + 1", "abc", 1, "bc", 4},
      {"cursor at the end", "abc", 3, "", 4},
      {"cursor beyond the end", "abc", 9, "", 4},
      {"invalid bytes become U+FFFD", std::string("a\xFF" "b\xC3(\0", 6), 0, "a\xEF\xBF\xBD" "b\xEF\xBF\xBD(", 6},
      {"valid UTF-8 kept", std::string("\xD0\x9A\xD0\x9E\0", 5), 0, "\xD0\x9A\xD0\x9E", 5},
  };
  for (const auto& c : cases) {
    const std::vector<std::uint8_t> bytes(c.bytes.begin(), c.bytes.end());
    std::size_t cursor = c.cursor;
    EXPECT_EQ(read_nul_string(bytes, cursor), c.text) << c.label;
    EXPECT_EQ(cursor, c.cursor_after) << c.label;
  }
}

// Pieces are split at commas. A piece counts only if it is 4 or 5 characters long, made only of
// digits and colons, with at least one colon, and the last such piece wins: "123:45" is six long,
// "1234" has no colon, and "::::" qualifies.
TEST(TimeToken, TheLastPieceOfFourOrFiveDigitsAndColonsWithAColonWins) {
  const std::pair<const char*, const char*> cases[] = {
      {"a,9:05,b,23:59", "23:59"},
      {"04:00,23:59", "23:59"},
      {",1:2:3,", "1:2:3"},
      {"12:3a", ""},
      {"123:45", ""},
      {"1234", ""},
      {"battleye,no3rd,14:05,lqs0", "14:05"},
      {"14:05,", "14:05"},
      {"", ""},
      {"::::", "::::"},
  };
  for (const auto& [keywords, time] : cases) EXPECT_EQ(find_time_token(keywords), time) << keywords;
}

}  // namespace
}  // namespace kovalt
