/*
 * Tests partial_path, which gives the path that a target file's download is written to before the
 * file is put in place, and is_partial_name, which recognizes such names. The path test uses names
 * around the file-name length limit. For each one it checks that the partial path stays in the
 * target's folder, fits the limit, is cut between whole characters, is the same on a repeat call
 * and differs for a target with one more letter.
 */
#include "sync/partial_file.h"

#include "host/unicode_text.h"
#include "platform/file_name_limit.h"
#include "platform/utf8_path.h"

#include <gtest/gtest.h>

namespace kovalt {
namespace {

// Concatenates piece the given number of times, to build names of exact byte lengths such as 250
// or 254.
std::string repeated(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// "<name>.part" while it fits; otherwise a shorter name of the same folder that is still a partial file's,
// the same for the same target and another for another target.
TEST(PartialPath, KeepsTheTargetsNameWhereItFitsAndShortensItOtherwise) {
  const auto folder = std::filesystem::path("build") / "@CF" / "addons";
  const std::string cyrillic = repeated("ф", 127);  // 254 bytes of UTF-8, 127 units of UTF-16
  const struct {
    std::string name;
    bool kept;
  } cases[] = {
      {"cf.pbo", true},
      {repeated("a", 250), true},
      {repeated("a", 251), false},
      {repeated("a", 255), false},
      {cyrillic, platform::path_from_utf8(cyrillic).native().size() + 5 <= platform::kMaxFileNameUnits},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto target = folder / platform::path_from_utf8(c.name);
    const auto partial = partial_path(target);
    EXPECT_EQ(partial.parent_path(), folder);
    EXPECT_LE(partial.filename().native().size(), platform::kMaxFileNameUnits);
    const std::string name = platform::utf8_of(partial.filename());
    EXPECT_EQ(valid_utf8(name), name) << "cut between whole characters";
    EXPECT_TRUE(is_partial_name(name));
    // kept says whether the partial name is exactly the target's name plus ".part". For the
    // Cyrillic name it is computed from the native length, since 127 letters are 254 bytes of
    // UTF-8 but 127 UTF-16 units.
    EXPECT_EQ(name == c.name + ".part", c.kept);
    EXPECT_EQ(partial_path(target), partial);
    if (!c.kept) {
      // A shortened name still begins with the target's first 100 bytes.
      EXPECT_TRUE(name.starts_with(c.name.substr(0, 100)));
      EXPECT_NE(partial_path(folder / platform::path_from_utf8(c.name + "x")), partial) << "a name that starts alike";
    }
  }
}

TEST(IsPartialName, ATextEndingInPartInAnyLetterCase) {
  // Only the ending counts, in any letter case and after any folder part, so "part" alone and
  // ".parts" are not partial names.
  for (const char* name : {"a.pbo.part", "@CF/addons/a.pbo.PART", "x.Part"}) EXPECT_TRUE(is_partial_name(name)) << name;
  for (const char* name : {"a.pbo", "a.part.pbo", "part", "@CF/addons/a.parts"})
    EXPECT_FALSE(is_partial_name(name)) << name;
}

}  // namespace
}  // namespace kovalt
