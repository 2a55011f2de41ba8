// Paths reach exactly the entry they name: whatever way a folder is written (with "." and ".." parts,
// relative, drive-relative), names that Windows would change or take for a device stay as written, a name
// too long for the system names nothing, and a link is seen and removed as itself.
#include "platform/file_entries.h"
#include "platform/file_identity.h"
#include "platform/file_metadata.h"
#include "platform/file_stream.h"
#include "platform/folder_handle.h"
#include "platform/utf8_path.h"
#include "platform/whole_file.h"
#include "support/folder_swapper.h"
#include "support/links.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

namespace kovalt {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kTestFileLimit = 1 << 20;  // far more than any file here holds

platform::Result<void> write(const fs::path& file, const std::string& bytes) {
  platform::FileStream out;
  if (auto opened = out.open(file, platform::FileStream::Mode::create_truncate); !opened) return opened;
  return out.write(std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  if (const auto opened = platform::FolderHandle::open(folder))
    for (const auto& entry : opened->entries().value_or({})) names.push_back(entry.name);
  return names;
}

// The process's current folder for the life of the object.
class CurrentFolder {
 public:
  explicit CurrentFolder(const fs::path& folder) : previous_(fs::current_path()) { fs::current_path(folder); }
  ~CurrentFolder() { fs::current_path(previous_); }
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;

 private:
  fs::path previous_;
};

TEST(FileEntries, NamesWindowsWouldChangeStayAsWrittenWhateverWayTheFolderIsWritten) {
  test::TempDir dir;
  const auto folder = dir.path() / platform::path_from_utf8("Игра");
  ASSERT_TRUE(platform::create_folders(folder / "sub").ok());
  const CurrentFolder current(dir.path());
  struct Route {
    const char* label;
    fs::path folder;
  };
  std::vector<Route> routes = {
      {"full", folder},
      {"with . and .. parts", folder / "sub" / ".." / "." / ".." / platform::path_from_utf8("Игра")},
      {"relative", platform::path_from_utf8("Игра")},
      {"relative with ..", fs::path("..") / dir.path().filename() / platform::path_from_utf8("./Игра")},
  };
#ifdef _WIN32
  // "C:Игра": the current folder of that drive, which is the process's own.
  routes.push_back({"drive-relative", dir.path().root_name() / platform::path_from_utf8("Игра")});
#endif
  const std::vector<std::string> odd_names = {"a.pbo.", "a.pbo ", "AUX.pbo", "con", "nul.txt", "COM1"};
  for (const auto& route : routes) {
    SCOPED_TRACE(route.label);
    ASSERT_TRUE(write(route.folder / "a.pbo", "verified").ok());
    for (const auto& name : odd_names) {
      SCOPED_TRACE(name);
      const auto file = route.folder / platform::path_from_utf8(name);
      const auto written = write(file, name);
      ASSERT_TRUE(written.ok()) << written.error();
      const auto meta = platform::file_metadata(file);
      ASSERT_TRUE(meta);
      EXPECT_TRUE(meta->is_file);
      EXPECT_EQ(meta->size, name.size());
      EXPECT_EQ(platform::read_whole_file(file, kTestFileLimit).value_or("unread"), name);
    }
    auto expected = odd_names;
    expected.insert(expected.end(), {"a.pbo", "sub"});
    EXPECT_THAT(names_in(folder), ::testing::UnorderedElementsAreArray(expected));
    // Removing the stray spellings leaves the verified file alone.
    for (const auto& name : odd_names) {
      const auto removed = platform::remove_entry(route.folder / platform::path_from_utf8(name));
      EXPECT_TRUE(removed.ok()) << name << ": " << removed.error();
    }
    EXPECT_THAT(names_in(folder), ::testing::UnorderedElementsAre("a.pbo", "sub"));
    EXPECT_EQ(platform::read_whole_file(folder / "a.pbo", kTestFileLimit).value_or(""), "verified");
  }
}

TEST(FileEntries, FoldersAreMadeWithTheirParentsAndRemovedWhenEmpty) {
  test::TempDir dir;
  const auto deep = dir.path() / platform::path_from_utf8("моды/@CF/addons");
  EXPECT_FALSE(platform::create_folder(deep).ok()) << "made without its parents";
  ASSERT_TRUE(platform::create_folders(deep).ok());
  EXPECT_TRUE(platform::create_folders(deep).ok()) << "a folder already there";
  EXPECT_TRUE(platform::create_folder(deep).ok()) << "a folder already there";
  ASSERT_TRUE(write(deep / "cf.pbo", "cf").ok());
  EXPECT_FALSE(platform::create_folder(deep / "cf.pbo").ok()) << "a file in the folder's place";
  EXPECT_FALSE(platform::remove_entry(deep).ok()) << "a folder that is not empty";
  EXPECT_TRUE(platform::remove_entry(deep / "cf.pbo").ok());
  EXPECT_TRUE(platform::remove_entry(deep / "cf.pbo").ok()) << "nothing there";
  EXPECT_TRUE(platform::remove_entry(deep).ok());
  EXPECT_FALSE(platform::file_metadata(deep));
}

// The system counts a name's bytes in 16 bits. A name of 32,786 characters counted that way is its first 18
// characters, and must not be taken for the file of that name.
TEST(FileEntries, ANameTooLongForTheSystemNamesNoOtherFile) {
  test::TempDir dir;
  const std::string shorter(18, 'a');
  ASSERT_TRUE(write(dir.path() / shorter, "another file").ok());
  const std::string longer = shorter + std::string(32768, 'a');
  const auto folder = platform::FolderHandle::open(dir.path());
  ASSERT_TRUE(folder.ok()) << folder.error();
  EXPECT_FALSE(platform::OpenFolder(&*folder).file_metadata(longer));
  EXPECT_FALSE(platform::file_metadata(dir.path() / longer));
  platform::FileStream stream;
  EXPECT_FALSE(stream.open(dir.path() / longer, platform::FileStream::Mode::read).ok());
  EXPECT_FALSE(write(dir.path() / longer, "x").ok());
  EXPECT_FALSE(platform::remove_entry(dir.path() / longer).ok());
  EXPECT_EQ(platform::read_whole_file(dir.path() / shorter, kTestFileLimit).value_or(""), "another file");
}

TEST(FileEntries, ALinkIsSeenAndRemovedAsItself) {
  test::TempDir dir;
  ASSERT_TRUE(write(dir.path() / "file", "f").ok());
  ASSERT_TRUE(platform::create_folders(dir.path() / "full").ok());
  ASSERT_TRUE(write(dir.path() / "full" / "kept", "k").ok());
  ASSERT_TRUE(platform::create_folders(dir.path() / "empty").ok());
  EXPECT_FALSE(platform::is_link(dir.path() / "file"));
  EXPECT_FALSE(platform::is_link(dir.path() / "full"));
  EXPECT_FALSE(platform::is_link(dir.path() / "missing"));
  int made = 0;
  for (const char* target : {"full", "empty"}) {
    SCOPED_TRACE(target);
    const auto link = dir.path() / (std::string(target) + "-link");
    if (!test::make_folder_link(dir.path() / target, link)) continue;
    ++made;
    EXPECT_TRUE(platform::is_link(link));
    const auto removed = platform::remove_entry(link);
    // Where the system opens what a link leads to even when asked for the link itself, the link is refused.
    EXPECT_EQ(removed.ok(), test::links_open_as_themselves()) << (removed.ok() ? "" : removed.error());
    EXPECT_EQ(platform::is_link(link), !test::links_open_as_themselves());
    const auto target_meta = platform::file_metadata(dir.path() / target);
    ASSERT_TRUE(target_meta);
    EXPECT_TRUE(target_meta->is_directory);
  }
  EXPECT_EQ(platform::read_whole_file(dir.path() / "full" / "kept", kTestFileLimit).value_or(""), "k");
  if (made == 0) GTEST_SKIP() << "symbolic links cannot be made here";
}

// A tree is removed through the handles of its open folders: a folder that another account swaps for a
// link to the player's files and back while the tree goes never leads the removal there, and a link in the
// tree goes as itself.
TEST(FileEntries, ATreeIsRemovedWithoutEverFollowingALink) {
  test::TempDir dir;
  const auto tree = dir.path() / "tree";
  const auto own = dir.path() / "player";
  constexpr int kFiles = 200;
  const auto name = [](int i) { return "f" + std::to_string(i); };
  ASSERT_TRUE(platform::create_folders(own).ok());
  for (int i = 0; i < kFiles; ++i) ASSERT_TRUE(write(own / name(i), "the player's").ok());
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(platform::create_folders(tree / "junk" / "deep").ok());
    for (int i = 0; i < kFiles; ++i) ASSERT_TRUE(write(tree / "junk" / name(i), "junk").ok());
    ASSERT_TRUE(write(tree / "junk" / "deep" / "f", "junk").ok());
    if (!test::make_folder_link(own, tree / "link")) GTEST_SKIP() << "symbolic links cannot be made here";
    {
      const test::FolderSwapper other_account(tree / "junk", own);
      for (int attempt = 0; attempt < 50 && platform::file_identity(tree); ++attempt)
        static_cast<void>(platform::remove_tree(tree));
    }
    int kept = 0;
    for (int i = 0; i < kFiles; ++i) kept += platform::file_metadata(own / name(i)).has_value();
    ASSERT_EQ(kept, kFiles);
    if (test::links_open_as_themselves()) {
      EXPECT_TRUE(platform::remove_tree(tree).ok());
      EXPECT_FALSE(platform::file_identity(tree));
    }
    test::remove_tree(tree);
  }
  EXPECT_TRUE(platform::remove_tree(dir.path() / "missing").ok()) << "nothing there";
}

}  // namespace
}  // namespace kovalt
