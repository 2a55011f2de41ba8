// Links below the build folder where the manifest expects a mod folder, a folder or a file: what they lead
// to is not the build's, so the check never takes it for files in place.
#include "build_fixture.h"

#include "platform/file_entries.h"
#include "support/links.h"

#include <gmock/gmock.h>

namespace kovalt {
namespace {

class BuildLinks : public test::BuildFixture {
 protected:
  BuildLinks() {
    mods = {{"@CF", "", ""}};
    add_file("@CF/addons/cf.pbo", "cf");
    add_file("@CF/addons/Keys/CF.bikey", "key");
  }
};

// The link leads to the right files. Where the system opens a link as itself, the check fetches real files
// into its place; where it cannot (wine), the check ends with the system's error. Either way what the link
// leads to stays as it was, and the check never says that the build is in place while it is not.
TEST_F(BuildLinks, FilesBehindALinkCountAsMissing) {
  const auto build = game / "!KovaltOrska";
  const auto outside = root / "outside";
  const struct {
    const char* name;
    std::filesystem::path link;
    std::filesystem::path target;
    bool to_file;
  } cases[] = {
      {"mod folder", build / "@CF", outside, false},
      {"addons folder", build / "@CF/addons", outside / "addons", false},
      {"file", build / "@CF/addons/cf.pbo", outside / "addons/cf.pbo", true},
  };
  int linked_cases = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::remove_tree(build);
    test::remove_tree(outside);
    std::filesystem::remove(data / "hashes.json");
    test::write_file(outside / "addons/cf.pbo", "cf");
    test::write_file(outside / "addons/Keys/CF.bikey", "key");
    test::write_file(outside / "addons/stray.pbo", "not in the manifest");
    std::filesystem::create_directories(c.link.parent_path());
    const bool linked = c.to_file ? test::make_file_link(c.target, c.link) : test::make_folder_link(c.target, c.link);
    if (!linked) continue;  // wine makes no link to a file
    ++linked_cases;
    const auto requests = file_requests().size();

    const auto result = run();
    if (test::links_open_as_themselves()) {
      ASSERT_TRUE(result.ok()) << result.error();
      EXPECT_EQ(result.value()["text"], "Мод на месте");
      EXPECT_FALSE(platform::is_link(c.link));
      EXPECT_EQ(test::read_file(build / "@CF/addons/cf.pbo"), "cf");
      EXPECT_EQ(test::read_file(build / "@CF/addons/Keys/CF.bikey"), "key");
      EXPECT_GT(file_requests().size(), requests);
    } else {
      EXPECT_FALSE(result.ok()) << result.value().dump();
      EXPECT_TRUE(platform::is_link(c.link));
    }
    EXPECT_EQ(test::read_file(outside / "addons/cf.pbo"), "cf");
    EXPECT_EQ(test::read_file(outside / "addons/Keys/CF.bikey"), "key");
    EXPECT_EQ(test::read_file(outside / "addons/stray.pbo"), "not in the manifest");
  }
  if (linked_cases == 0) GTEST_SKIP() << "symbolic links cannot be made here";
}

}  // namespace
}  // namespace kovalt
