// Stray files of the build's own mods, and manifests that try to reach outside the build folder.
#include "build_fixture.h"

#include "platform/file_entries.h"
#include "platform/file_stream.h"
#include "platform/os_error.h"
#include "platform/thread_with_stack.h"
#include "support/folder_chain.h"
#include "support/folder_swapper.h"
#include "support/links.h"
#include "support/little_room.h"
#include "support/non_files.h"
#include "sync/cleanup.h"

#include <gmock/gmock.h>

#include <algorithm>

#ifdef _WIN32
#include <windows.h>
#else
#include "support/read_only_rules.h"
#endif

namespace kovalt {
namespace {

using nlohmann::json;
using ::testing::UnorderedElementsAre;

// What is left below the folder that is not a folder, links included (never followed), relative to it.
std::vector<std::string> files_below(const std::filesystem::path& folder) {
  std::vector<std::string> left;
  for (auto it = std::filesystem::recursive_directory_iterator(folder); it != decltype(it)(); ++it) {
    if (platform::is_link(it->path())) it.disable_recursion_pending();  // the C++ library of Windows follows it
    if (!it->is_directory() || platform::is_link(it->path()))
      left.push_back(it->path().lexically_relative(folder).generic_string());
  }
  return left;
}

class Cleanup : public test::BuildFixture {
 protected:
  Cleanup() {
    mods = {{"@CF", "", ""}, {"@Kept", "", ""}};
    add_file("@CF/addons/cf.pbo", "cf");
    add_file("@CF/addons/Keys/CF.bikey", "key");
  }
};

TEST_F(Cleanup, FilesTheManifestDoesNotListAreDeletedInTheOwnModsOnly) {
  const auto build = game / "!KovaltOrska";
  test::write_file(build / "@CF/addons/cf.pbo", "cf");
  test::write_file(build / "@CF/addons/keys/cf.bikey", "key");  // listed with other letter case: on Windows the
                                                                 // listed file itself, on Linux another one
  test::write_file(build / "@CF/addons/old.pbo", "old");
  test::write_file(build / "@CF/addons/deep/er/old.pbo", "old");
  test::write_file(build / "@CF/addons/cf.pbo.part", "partial");
  test::write_file(build / "@CF/addons/x.PART", "partial");
#ifndef _WIN32  // ':' is no file-name character on Windows
  test::write_file(build / "@CF/addons/a:b.pbo", "refused entry");
#endif
  entries.push_back({{"path", "@CF/addons/a:b.pbo"}, {"asset", "cf.pbo"}, {"size", 2}, {"sha256", "x"}});
  test::write_file(build / "@Kept/addons/kept.pbo", "no manifest files");
  test::write_file(build / "@Other/old.pbo", "not a mod");
  test::write_file(build / "loose.txt", "not in a mod folder");
  // Links to folders outside, where links can be made: a link goes, and what it points to stays, even an empty
  // folder. Where the system cannot remove a link as itself (wine), the check names it instead of saying that
  // the build is in place: the game would load another folder's files through it.
  test::write_file(root / "outside" / "precious.txt", "precious");
  std::filesystem::create_directories(root / "empty");
  const auto link = build / "@CF" / "addons" / "link";
  const auto link_to_empty = build / "@CF" / "addons" / "empty";
  const bool linked =
      test::make_folder_link(root / "outside", link) && test::make_folder_link(root / "empty", link_to_empty);

  auto result = run();
  if (linked && !test::links_open_as_themselves()) {
    ASSERT_FALSE(result.ok());
    EXPECT_THAT(result.error(),
                ::testing::StartsWith("Не удалось удалить лишний файл " + platform::utf8_of(build_file("@CF/addons"))));
    test::remove_place(link);
    test::remove_place(link_to_empty);
    result = run();
  }
  ASSERT_TRUE(result.ok()) << result.error();
  const auto left = files_below(build);
  std::vector<std::string> kept{"@CF/addons/cf.pbo", "@CF/addons/cf.pbo.part", "@CF/addons/x.PART",
                                "@Kept/addons/kept.pbo", "@Other/old.pbo", "loose.txt", "sync.lock"};
#ifdef _WIN32
  kept.push_back("@CF/addons/keys/cf.bikey");
#else  // a file system that tells letter case apart holds the listed spelling beside the stray
  kept.push_back("@CF/addons/Keys/CF.bikey");
#endif
  EXPECT_THAT(left, ::testing::UnorderedElementsAreArray(kept));
  EXPECT_TRUE(std::filesystem::is_directory(build / "@CF/addons/deep/er"));  // folders stay
  EXPECT_EQ(test::read_file(root / "outside" / "precious.txt"), "precious");
  EXPECT_TRUE(std::filesystem::is_directory(root / "empty"));
}

// Strays whose names Windows would change into a verified file's name (a trailing dot or space) go by their
// own names, and the verified file stays.
// Another account swaps a folder of strays for a link to the player's own files and back, again and again,
// while the check cleans up: nothing that the link leads to is ever deleted. A check that meets the folder
// changing under it may end with a text that names it.
TEST_F(Cleanup, AFolderSwappedForALinkDuringTheCleanupLeadsNowhere) {
  test::write_file(build_file("@CF/addons/cf.pbo"), "cf");
  test::write_file(build_file("@CF/addons/Keys/CF.bikey"), "key");
  const auto junk = build_file("@CF/junk");
  const auto own = root / "player";
  constexpr int kFiles = 200;
  const auto name = [](int i) { return "f" + std::to_string(i); };
  for (int i = 0; i < kFiles; ++i) test::write_file(own / name(i), "the player's");
  if (!test::make_folder_link(own, build_file("@CF/probe"))) GTEST_SKIP() << "symbolic links cannot be made here";
  test::remove_tree(build_file("@CF/probe"));
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    for (int i = 0; i < kFiles; ++i) test::write_file(junk / name(i), "stray");
    {
      const test::FolderSwapper other_account(junk, own);
      for (int check = 0; check < 3; ++check) {
        const auto result = run(true);
        if (!result.ok()) {
          EXPECT_THAT(result.error(), ::testing::HasSubstr(platform::utf8_of(junk)));
        }
      }
    }
    int kept = 0;
    for (int i = 0; i < kFiles; ++i) kept += std::filesystem::exists(own / name(i));
    ASSERT_EQ(kept, kFiles);
  }
  EXPECT_EQ(test::read_file(build_file("@CF/addons/cf.pbo")), "cf");
}

TEST_F(Cleanup, StraysWithATrailingDotOrSpaceGoAndTheFileTheyResembleStays) {
  test::write_file(build_file("@CF/addons/cf.pbo"), "cf");
  test::write_file(build_file("@CF/addons/Keys/CF.bikey"), "key");
  // The game folder as Steam's library list may give it: with "." and ".." parts, or as it is.
  std::filesystem::create_directories(library / "common" / "x");
  for (const auto& given :
       {platform::utf8_of(library / "common" / "." / "x" / ".." / "DayZ"), platform::utf8_of(game)}) {
    SCOPED_TRACE(given);
    for (const char* stray : {"cf.pbo.", "cf.pbo ", "Keys/CF.bikey.."}) {
      platform::FileStream out;  // made by its exact name, which the C++ library of Windows would change
      ASSERT_TRUE(
          out.open(build_file("@CF/addons/" + std::string(stray)), platform::FileStream::Mode::create_truncate).ok());
    }
    game_as_given = given;
    const auto result = run();
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(test::read_file(build_file("@CF/addons/cf.pbo")), "cf");
    EXPECT_EQ(test::read_file(build_file("@CF/addons/Keys/CF.bikey")), "key");
    EXPECT_THAT(files_below(build_file("@CF")), UnorderedElementsAre("addons/cf.pbo", "addons/Keys/CF.bikey"));
  }
  EXPECT_THAT(file_requests(), ::testing::IsEmpty());
}

// On Windows two paths that differ only in letter case are one file: both entries would be fetched again at
// every check. The later one is refused on every system, so that the build is laid out alike everywhere.
TEST_F(Cleanup, OfTwoEntriesThatDifferOnlyInLetterCaseTheLaterIsRefused) {
  add_file("@CF/addons/twin.pbo", "the first", "first.bin");
  add_file("@CF/addons/TWIN.pbo", "the later twin", "twin.bin");
  const auto first = run();
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(test::read_file(build_file("@CF/addons/twin.pbo")), "the first");
#ifndef _WIN32
  EXPECT_FALSE(std::filesystem::exists(build_file("@CF/addons/TWIN.pbo")));
#endif
  EXPECT_THAT(error_log(), ::testing::HasSubstr("@CF/addons/TWIN.pbo is @CF/addons/twin.pbo in other letter case"));
  const auto fetched = file_requests();
  ASSERT_EQ(fetched.size(), 3u);  // cf.pbo, CF.bikey and the first twin
  EXPECT_TRUE(std::none_of(fetched.begin(), fetched.end(),
                           [](const std::string& line) { return line.find("twin.bin") != std::string::npos; }));

  const auto again = run();
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(file_requests(), fetched) << "nothing is fetched again";
  EXPECT_EQ(test::read_file(build_file("@CF/addons/twin.pbo")), "the first");
}

#ifdef _WIN32
// An 8.3 short name of a mod folder is that folder: a manifest that names both makes them two mods of one
// folder, and neither one's cleanup deletes the other one's files.
TEST_F(Cleanup, AShortNameOfAModFolderDeletesNothingOfTheFolder) {
  mods = {{"@LongModFolder", "", ""}};
  entries = json::array();
  std::filesystem::create_directories(build_file("@LongModFolder/addons"));
  wchar_t short_path[MAX_PATH];
  const DWORD length = GetShortPathNameW(build_file("@LongModFolder").c_str(), short_path, MAX_PATH);
  ASSERT_GT(length, 0u);
  const std::string alias = std::filesystem::path(short_path).filename().string();
  if (alias == "@LongModFolder" || !alias.starts_with("@")) GTEST_SKIP() << "no short name here: " << alias;
  add_file("@LongModFolder/addons/long.pbo", "by the long name");
  // A mod folder may have the form of a short name, as a folder of the server's configuration may.
  add_file(alias + "/addons/short.pbo", "by the short name");

  for (int check = 0; check < 2; ++check) {
    SCOPED_TRACE(check);
    const auto result = run();
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(test::read_file(build_file("@LongModFolder/addons/long.pbo")), "by the long name");
    EXPECT_EQ(test::read_file(build_file("@LongModFolder/addons/short.pbo")), "by the short name");
  }
  EXPECT_EQ(file_requests().size(), 2u) << "each file is fetched once";
}
#endif

TEST_F(Cleanup, AHostileManifestWritesAndDeletesNothingOutsideTheBuildFolder) {
  test::write_file(game / "precious.txt", "precious");
  test::write_file(root / "lib" / "precious.txt", "precious");
  const std::string hostile[] = {"../precious.txt",  "/tmp/precious.txt",   "@CF/../../precious.txt",
                                 "@CF\\..\\..\\precious.txt", "C:/precious.txt", "@CF/../../../../lib/precious.txt"};
  for (const auto& path : hostile) {
    test::write_file(stored("evil"), "evil");
    entries.push_back({{"path", path}, {"asset", "evil"}, {"size", 4}, {"sha256", test::sha256_hex("evil")}});
  }
  entries.push_back({{"path", "@CF"}, {"asset", "evil"}, {"size", 4}, {"sha256", test::sha256_hex("evil")}});
  const auto result = run();
  ASSERT_FALSE(result.ok());  // "@CF" itself is accepted and cannot be put where its folder is
  EXPECT_EQ(test::read_file(game / "precious.txt"), "precious");
  EXPECT_EQ(test::read_file(root / "lib" / "precious.txt"), "precious");
  EXPECT_FALSE(std::filesystem::exists("/tmp/precious.txt"));
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root / "lib"))
    EXPECT_NE(entry.path().filename(), "evil") << entry.path();
}

// Links inside the build folder lead anywhere; the check writes, moves and deletes nothing through them. A
// link on the way is replaced by a real folder; where the system cannot open a link as itself (wine), the
// check refuses it and ends with the system's error instead.
TEST_F(Cleanup, LinksInTheBuildFolderAreNeverWrittenOrDeletedThrough) {
  const auto build = game / "!KovaltOrska";
  const auto outside = root / "outside";
  const struct {
    const char* name;
    std::filesystem::path link;  // made to point at `outside`, or at outside/victim for a partial file
    bool to_file;
  } cases[] = {
      {"partial file", build / "@CF/addons/cf.pbo.part", true},
      {"folder on the way", build / "@CF/addons", false},
      {"mod folder", build / "@CF", false},
  };
  int linked_cases = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::remove_tree(build);  // with the previous case's link
    test::remove_tree(outside);
    std::filesystem::remove(data / "hashes.json");
    test::write_file(outside / "victim", "v");  // shorter than the file: a partial file would be resumed
    test::write_file(outside / "stray.pbo", "not in the manifest");
    std::filesystem::create_directories(c.link.parent_path());
    const bool linked =
        c.to_file ? test::make_file_link(outside / "victim", c.link) : test::make_folder_link(outside, c.link);
    if (!linked) continue;  // wine makes no link to a file
    ++linked_cases;

    const auto result = run();
    if (test::links_open_as_themselves()) {
      ASSERT_TRUE(result.ok()) << result.error();
      EXPECT_EQ(test::read_file(build / "@CF/addons/cf.pbo"), "cf");
      EXPECT_EQ(test::read_file(build / "@CF/addons/Keys/CF.bikey"), "key");
      EXPECT_FALSE(platform::is_link(c.link));
    } else {
      EXPECT_FALSE(result.ok());
      EXPECT_TRUE(platform::is_link(c.link));
    }
    std::vector<std::string> outside_files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(outside))
      outside_files.push_back(entry.path().lexically_relative(outside).string());
    EXPECT_THAT(outside_files, UnorderedElementsAre("victim", "stray.pbo"));
    EXPECT_EQ(test::read_file(outside / "victim"), "v");
  }
  if (linked_cases == 0) GTEST_SKIP() << "symbolic links cannot be made here";
}

// A planted chain of folders far deeper than a recursion on the check's thread could go, or than the
// descriptors it may hold: the stray at its bottom is found and removed.
TEST_F(Cleanup, AStrayAtTheBottomOfAVeryDeepTreeIsRemoved) {
  test::write_file(build_file("@CF/addons/cf.pbo"), "cf");
  test::write_file(build_file("@CF/addons/Keys/CF.bikey"), "key");
  std::filesystem::create_directories(build_file("@Kept/addons"));
#ifdef _WIN32
  constexpr int kDepth = 300;  // wine finds a handle's drive by looking at every folder on its whole path
#else
  constexpr int kDepth = 20000;
#endif
  const auto junk = build_file("@CF/junk");
  std::filesystem::create_directories(junk);
  test::make_folder_chain(junk, kDepth, "stray.pbo");
  CommandResult result = ErrorText{""};
  // A blocking thread of the launcher's runtime has a stack of this size or more.
  test::run_with_little_room(512 << 10, 128, [&] { result = run(true); });
  ASSERT_TRUE(result.ok()) << result.error().substr(0, 300);
  EXPECT_EQ(result.value()["text"], "Все 2 мода на месте");
  EXPECT_FALSE(test::folder_chain_holds(junk, kDepth, "stray.pbo"));
  EXPECT_TRUE(test::folder_chain_holds(junk, kDepth - 1, "d")) << "folders stay";
  // Deeper than the test's own tools go by path.
  ASSERT_TRUE(platform::run_on_thread_with_stack(512 << 10, [&] { static_cast<void>(platform::remove_tree(junk)); }));
}

TEST_F(Cleanup, AReadOnlyStrayIsRemoved) {
  test::write_file(build_file("@CF/addons/cf.pbo"), "cf");
  test::write_file(build_file("@CF/addons/Keys/CF.bikey"), "key");
  const auto stray = build_file("@CF/addons/old.pbo");
  test::write_file(stray, "an old version");
  std::filesystem::permissions(stray, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                          std::filesystem::perms::others_read);
#ifdef _WIN32
  ASSERT_TRUE(SetFileAttributesW(stray.c_str(), FILE_ATTRIBUTE_READONLY));
#endif
  const auto result = run(true);
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_FALSE(std::filesystem::exists(stray));
}

// A stray that stays would be loaded by the game: the check fails with a text that names it.
TEST_F(Cleanup, AStrayThatCannotBeRemovedFailsTheCheckNamingIt) {
  test::write_file(build_file("@CF/addons/cf.pbo"), "cf");
  test::write_file(build_file("@CF/addons/Keys/CF.bikey"), "key");
  const auto stray = build_file("@CF/addons/Keys/old.bikey");
  test::write_file(stray, "an old key");
  CommandResult result = ErrorText{""};
#ifdef _WIN32
  const HANDLE held = CreateFileW(stray.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  result = run(true);
  CloseHandle(held);
#else
  std::filesystem::permissions(build_file("@CF/addons/Keys"),
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  {
    test::PermissionsBind bind;
    result = run(true);
  }
  std::filesystem::permissions(build_file("@CF/addons/Keys"), std::filesystem::perms::owner_all);
#endif
  ASSERT_FALSE(result.ok());
  EXPECT_THAT(result.error(),
              ::testing::StartsWith("Не удалось удалить лишний файл " + platform::utf8_of(stray) + " ("));
  EXPECT_EQ(test::read_file(stray), "an old key");
}

#ifndef _WIN32  // POSIX permission bits: Windows folders have none to take away
// A folder that the player may pass through but not list serves its files by name: they are not fetched
// again. What else it holds cannot be seen, so the check cannot say the build is in place: it names the folder.
TEST_F(Cleanup, AFolderThatMayBePassedButNotListedServesItsFilesAndIsNamed) {
  test::write_file(build_file("@CF/addons/cf.pbo"), "cf");
  test::write_file(build_file("@CF/addons/Keys/CF.bikey"), "key");
  const auto addons = build_file("@CF/addons");
  using std::filesystem::perms;
  std::filesystem::permissions(addons, perms::owner_write | perms::owner_exec | perms::group_exec | perms::others_exec);
  for (const bool quick : {false, true}) {
    SCOPED_TRACE(quick);
    CommandResult result = ErrorText{""};
    {
      test::PermissionsBind bind;
      result = run(quick);
    }
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Не удалось просмотреть папку " + platform::utf8_of(addons) + " (" +
                                  platform::os_error_text(EACCES) + ")");
  }
  std::filesystem::permissions(addons, perms::owner_all);
  EXPECT_THAT(file_requests(), ::testing::IsEmpty());
  EXPECT_EQ(test::read_file(build_file("@CF/addons/cf.pbo")), "cf");
}
#endif

}  // namespace
}  // namespace kovalt
