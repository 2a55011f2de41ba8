// What Windows' file system does below a held folder that Linux's does not: read-only files, reparse points
// and their owners, moves relative to a folder's handle, going back up by a folder's number; and how the
// Windows build meets Linux's pipes and devices under wine, where a file is expected.
#ifdef _WIN32

#include "platform/file_entries.h"
#include "platform/file_identity.h"
#include "platform/file_lock.h"
#include "platform/file_metadata.h"
#include "platform/file_stream.h"
#include "platform/folder_handle.h"
#include "platform/os_error.h"
#include "platform/whole_file.h"
#include "support/links.h"
#include "support/linux_programs.h"
#include "support/temp_dir.h"
#include "support/wine.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace kovalt {
namespace {

namespace fs = std::filesystem;
using platform::FileStream;

platform::FolderHandle held_folder(const fs::path& path) {
  auto opened = platform::FolderHandle::open(path);
  if (!opened) throw std::runtime_error("cannot open " + path.string() + ": " + opened.error());
  return std::move(*opened);
}

std::vector<std::string> names_in(const platform::FolderHandle& folder) {
  std::vector<std::string> names;
  for (const auto& entry : folder.entries().value_or({})) names.push_back(entry.name);
  return names;
}

void run_on_linux(const std::vector<std::string>& argv) {
  const auto run = test::run_linux_program(argv);
  if (run.exit_code != 0) throw std::runtime_error(argv.front() + " failed: " + run.output);
}

bool is_read_only(const fs::path& file) {
  const DWORD attributes = GetFileAttributesW(file.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

platform::Result<void> write_through(FileStream& stream, std::string_view bytes) {
  return stream.write(std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
}

// A stray the player or a tool made read-only goes as any other; one that is held open goes nowhere and the
// removal says so, its attribute as it was.
TEST(WindowsFolderHandle, ReadOnlyFilesAreRemovedAndAFailedRemovalFails) {
  test::TempDir dir;
  for (const char* file : {"stray.pbo", "tree/deep/stray.pbo", "held.pbo"}) {
    test::write_file(dir / file, "stray");
    ASSERT_TRUE(SetFileAttributesW((dir / file).c_str(), FILE_ATTRIBUTE_READONLY));
  }
  const auto folder = held_folder(dir.path());
  const auto removed = folder.remove({"stray.pbo", false, 0});
  EXPECT_TRUE(removed.ok()) << removed.error();
  EXPECT_FALSE(platform::file_identity(dir / "stray.pbo"));
  const auto tree = platform::remove_tree(dir / "tree");
  EXPECT_TRUE(tree.ok()) << tree.error();
  EXPECT_FALSE(platform::file_identity(dir / "tree"));

  const HANDLE holder = CreateFileW((dir / "held.pbo").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(folder.remove({"held.pbo", false, 0}).ok());
  CloseHandle(holder);
  EXPECT_EQ(test::read_file(dir / "held.pbo"), "stray");
  EXPECT_TRUE(is_read_only(dir / "held.pbo"));
}

// A folder is made in place of a link, which goes as itself; what it led to keeps its files. Where the system
// opens a link only as what it leads to (wine, for a Linux link), the link is refused and stays.
TEST(WindowsFolderHandle, MakeFolderMakesOrOpensAFolderAndNeverGoesThroughALink) {
  test::TempDir dir;
  test::write_file(dir / "build/existing/kept.pbo", "kept");
  test::write_file(dir / "build/file", "a file");
  test::write_file(dir / "player/own.pbo", "the player's");
  const auto build = held_folder(dir / "build");

  const auto made = build.make_folder("new");
  ASSERT_TRUE(made.ok()) << made.error();
  EXPECT_TRUE(made->metadata()->is_directory);
  EXPECT_EQ(made->metadata()->identity, platform::file_identity(dir / "build/new"));
  const auto existing = build.make_folder("existing");
  ASSERT_TRUE(existing.ok()) << existing.error();
  EXPECT_EQ(names_in(*existing), std::vector<std::string>{"kept.pbo"});
  EXPECT_FALSE(build.make_folder("file").ok());
  EXPECT_EQ(test::read_file(dir / "build/file"), "a file");

  if (!test::make_folder_link(dir / "player", dir / "build/linked")) GTEST_SKIP() << "links cannot be made here";
  const auto in_place_of_link = build.make_folder("linked");
  if (test::links_open_as_themselves()) {
    ASSERT_TRUE(in_place_of_link.ok()) << in_place_of_link.error();
    EXPECT_TRUE(names_in(*in_place_of_link).empty()) << "a new folder, not the player's";
    EXPECT_NE(in_place_of_link->metadata()->identity, platform::file_identity(dir / "player"));
  } else {
    EXPECT_FALSE(in_place_of_link.ok());
  }
  EXPECT_EQ(names_in(held_folder(dir / "player")), std::vector<std::string>{"own.pbo"});
  EXPECT_EQ(test::read_file(dir / "player/own.pbo"), "the player's");
}

// The player's own link to another disk is followed; another account's is not, and stays. Wine names the
// owner of what a Linux link leads to, so there link and target both belong to the other account.
TEST(WindowsFolderHandle, OpenOwnFolderFollowsOnlyThePlayersOwnLink) {
  test::TempDir dir;
  test::write_file(dir / "game/plain/kept.pbo", "kept");
  test::write_file(dir / "other-disk/own.pbo", "the player's");
  const auto game = held_folder(dir / "game");
  bool foreign = true;
  const auto made = game.open_own_folder("!Build", foreign);
  ASSERT_TRUE(made.ok()) << made.error();
  EXPECT_FALSE(foreign);
  EXPECT_TRUE(platform::file_metadata(dir / "game/!Build")->is_directory);
  const auto plain = game.open_own_folder("plain", foreign);
  ASSERT_TRUE(plain.ok()) << plain.error();
  EXPECT_EQ(names_in(*plain), std::vector<std::string>{"kept.pbo"});

  if (!test::make_folder_link(dir / "other-disk", dir / "game/own-link")) GTEST_SKIP() << "links cannot be made here";
  const auto own = game.open_own_folder("own-link", foreign);
  ASSERT_TRUE(own.ok()) << own.error();
  EXPECT_FALSE(foreign);
  EXPECT_EQ(names_in(*own), std::vector<std::string>{"own.pbo"});

  if (!test::running_under_wine()) GTEST_SKIP() << "another account's link is made on the Linux side";
  test::write_file(dir / "shared/bait.pbo", "another account's");
  ASSERT_TRUE(test::make_folder_link(dir / "shared", dir / "game/planted"));
  run_on_linux({"chown", "-h", "4321:4321", test::linux_path(dir / "game/planted")});
  run_on_linux({"chown", "4321:4321", test::linux_path(dir / "shared")});
  const auto planted = game.open_own_folder("planted", foreign);
  EXPECT_FALSE(planted.ok());
  EXPECT_TRUE(foreign);
  EXPECT_TRUE(platform::file_identity(dir / "game/planted")) << "the link stays where it is";
  EXPECT_EQ(names_in(held_folder(dir / "shared")), std::vector<std::string>{"bait.pbo"});
}

// A Linux pipe or device where a file is expected is refused at once, whichever way it is opened; none is
// ever taken for a place cleared for a file.
TEST(WindowsFileStream, PipesDevicesAndFoldersAreRefusedWhereAFileIsExpected) {
  if (!test::running_under_wine()) GTEST_SKIP() << "pipes and devices are made on the Linux side";
  test::TempDir dir;
  run_on_linux({"mkfifo", test::linux_path(dir / "pipe")});
  run_on_linux({"mknod", test::linux_path(dir / "device"), "c", "1", "3"});
  ASSERT_TRUE(CreateDirectoryW((dir / "folder").c_str(), nullptr));
  const auto folder = held_folder(dir.path());
  const std::string refused(platform::kNotARegularFile);
  for (const char* name : {"pipe", "device", "folder"}) {
    SCOPED_TRACE(name);
    const auto read_below = folder.open_file(name);
    ASSERT_FALSE(read_below.ok());
    EXPECT_EQ(read_below.error(), refused);
    FileStream by_path;
    const auto read_by_path = by_path.open(dir / name, FileStream::Mode::read);
    ASSERT_FALSE(read_by_path.ok());
    EXPECT_EQ(read_by_path.error(), refused);
    for (const auto mode :
         {FileStream::Mode::create_truncate, FileStream::Mode::append, FileStream::Mode::create_append}) {
      SCOPED_TRACE(static_cast<int>(mode));
      EXPECT_FALSE(folder.open_file(name, mode).ok());
      EXPECT_FALSE(by_path.open(dir / name, mode).ok());
    }
    if (std::string_view(name) == "folder") continue;
    const auto place = folder.clear_for_file(name);
    const auto names = names_in(folder);
    EXPECT_FALSE(place.ok() && *place == platform::FilePlace::clear && std::ranges::count(names, name) != 0)
        << "taken for a file's place while it stays";
  }
}

// A file written below a folder is judged by its open handle and moved by it, to a name in the folder that
// was opened: another folder put at that folder's path meanwhile never gets it.
TEST(WindowsFileStream, AFileIsMovedWithinTheHeldFolderWhereverThatFolderIsNow) {
  test::TempDir dir;
  test::write_file(dir / "addons/a.pbo", "old");
  const auto addons = held_folder(dir / "addons");
  auto partial = addons.open_file("a.pbo.part", FileStream::Mode::create_truncate);
  ASSERT_TRUE(partial.ok()) << partial.error();
  ASSERT_TRUE(write_through(*partial, "verified").ok());
  const auto meta = partial->metadata();
  ASSERT_TRUE(meta);
  EXPECT_TRUE(meta->is_file);
  EXPECT_EQ(meta->size, 8u);
  EXPECT_EQ(meta->identity, addons.identity("a.pbo.part"));
  EXPECT_NE(meta->identity, addons.identity("a.pbo"));
  FileStream other;
  EXPECT_FALSE(other.open(dir / "addons/a.pbo.part", FileStream::Mode::append).ok()) << "only readable meanwhile";
  for (const char* name : {"", "..", "sub/a.pbo", "..\\a.pbo"})
    EXPECT_FALSE(partial->move_over(addons, name).ok()) << name;
  const auto moved = partial->move_over(addons, "a.pbo");
  ASSERT_TRUE(moved.ok()) << moved.error();
  EXPECT_EQ(test::read_file(dir / "addons/a.pbo"), "verified");
  EXPECT_FALSE(platform::file_identity(dir / "addons/a.pbo.part"));

  ASSERT_TRUE(MoveFileExW((dir / "addons").c_str(), (dir / "moved").c_str(), 0));
  test::write_file(dir / "addons/b.pbo", "the player's");
  auto late = addons.open_file("b.pbo.part", FileStream::Mode::create_new);
  ASSERT_TRUE(late.ok()) << late.error();
  ASSERT_TRUE(write_through(*late, "verified").ok());
  const auto late_move = late->move_over(addons, "b.pbo");
  late->close();
  EXPECT_EQ(test::read_file(dir / "addons/b.pbo"), "the player's");
  EXPECT_FALSE(platform::file_identity(dir / "addons/b.pbo.part"));
  // Wine moves by the folder's former path, which now finds no such file there: the move fails instead.
  EXPECT_EQ(test::read_file(dir / (late_move.ok() ? "moved/b.pbo" : "moved/b.pbo.part")), "verified");
}

// Going back up opens the expected folder by its number, and only while this folder is still in it.
TEST(WindowsFolderHandle, OpenParentRefusesAFolderThatIsNoLongerInIt) {
  test::TempDir dir;
  test::write_file(dir / "a/b/c/file", "");
  const auto a = held_folder(dir / "a");
  const auto b = a.open_folder("b");
  ASSERT_TRUE(b.ok()) << b.error();
  const auto c = b->open_folder("c");
  ASSERT_TRUE(c.ok()) << c.error();
  const auto a_identity = a.metadata()->identity;
  const auto b_identity = b->metadata()->identity;
  EXPECT_EQ(b_identity, platform::file_identity(dir / "a/b"));
  EXPECT_NE(b_identity, a_identity);

  const auto parent = c->open_parent(b_identity);
  ASSERT_TRUE(parent.ok()) << parent.error();
  EXPECT_EQ(parent->metadata()->identity, b_identity);
  EXPECT_EQ(names_in(*parent), std::vector<std::string>{"c"});
  EXPECT_FALSE(c->open_parent(a_identity).ok()) << "not its holder";

  // c is taken out of b, b put below c and another folder of c's name into b: b can still be found by its
  // number, but c is no longer in it. (Wine keeps the paths that handles were opened by, so c is opened
  // again where it is now.)
  ASSERT_TRUE(MoveFileExW((dir / "a/b/c").c_str(), (dir / "a/c").c_str(), 0));
  ASSERT_TRUE(MoveFileExW((dir / "a/b").c_str(), (dir / "a/c/b").c_str(), 0));
  ASSERT_TRUE(CreateDirectoryW((dir / "a/c/b/c").c_str(), nullptr));
  EXPECT_FALSE(held_folder(dir / "a/c").open_parent(b_identity).ok());
}

// Making a lock file read-only for this account: under wine, which runs as root here and writes a read-only
// file all the same, the file is made immutable on the Linux side.
class UnwritableFile {
 public:
  explicit UnwritableFile(const fs::path& file) : file_(file) {
    if (test::running_under_wine())
      run_on_linux({"chattr", "+i", test::linux_path(file)});
    else if (!SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY))
      throw std::runtime_error("cannot make the file read-only");
  }
  ~UnwritableFile() {
    if (test::running_under_wine())
      test::run_linux_program({"chattr", "-i", test::linux_path(file_)});
    else
      SetFileAttributesW(file_.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  UnwritableFile(const UnwritableFile&) = delete;
  UnwritableFile& operator=(const UnwritableFile&) = delete;

 private:
  fs::path file_;
};

// Another account's lock file that this one may read but not write locks through a read-only handle, and
// excludes as any lock does. Where no lock can be had, the system says why.
TEST(WindowsFileLock, ALockFileThatMayOnlyBeReadLocksAsWell) {
  test::TempDir dir;
  test::write_file(dir / "sync.lock", "");
  const UnwritableFile unwritable(dir / "sync.lock");
  FileStream writer;
  ASSERT_FALSE(writer.open(dir / "sync.lock", FileStream::Mode::append).ok()) << "the file is still writable";
  const auto folder = held_folder(dir.path());
  const platform::FileLock lock(folder, "sync.lock");
  EXPECT_EQ(lock.state(), platform::FileLock::State::held) << lock.error();
  const platform::FileLock second(dir / "sync.lock");
  EXPECT_EQ(second.state(), platform::FileLock::State::busy) << second.error();

  const platform::FileLock nowhere(dir / "missing" / "sync.lock");
  EXPECT_EQ(nowhere.state(), platform::FileLock::State::unavailable);
  EXPECT_EQ(nowhere.error(), platform::os_error_text(ERROR_PATH_NOT_FOUND));
}

}  // namespace
}  // namespace kovalt

#endif
