#include "host/unicode_text.h"

#include <gtest/gtest.h>

namespace kovalt {
namespace {

TEST(LowerCase, FoldsEveryScriptAndKeepsWhatIsNoCharacter) {
  const struct {
    std::string text, expected;
  } cases[] = {
      {"Steam.EXE", "steam.exe"},
      {"@МОДЫ Ёжика", "@моды ёжика"},
      {"ΑΘΗΝΑ Ärger", "αθηνα ärger"},
      {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},      // a letter beyond the 16-bit plane
      {"Ж\xFF\xD0", "ж\xFF\xD0"},                     // a stray byte and a cut sequence stay as they are
      {"日本 123 ß", "日本 123 ß"},                    // nothing to lower
  };
  for (const auto& c : cases) EXPECT_EQ(lower_case(c.text), c.expected) << c.text;
}

TEST(HasControlCharacter, FindsTheC0AndC1ControlsAnywhere) {
  const struct {
    std::string text;
    bool expected;
  } cases[] = {
      {"", false},           {"Tester Two ~", false}, {std::string(1, '\0'), true}, {"a\x1F", true},
      {"\x7F", true},        {"\xC2\x80", true},      {"\xC2\x9F", true},            {"\xC2\xA0 Ёж", false},
      {"\xFF\x01", true},    {"\xFF\xC2", false},     // a control after a stray byte still counts
  };
  for (const auto& c : cases) EXPECT_EQ(has_control_character(c.text), c.expected) << testing::PrintToString(c.text);
}

}  // namespace
}  // namespace kovalt
