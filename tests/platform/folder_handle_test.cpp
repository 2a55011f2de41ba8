// What is made, cleared, opened, moved and walked through an open folder: never through a link, never a thing
// that is no regular file opened as one, never an open that waits.
#include "platform/file_entries.h"
#include "platform/file_lock.h"
#include "platform/file_metadata.h"
#include "platform/folder_handle.h"
#include "platform/thread_with_stack.h"
#include "platform/tree_walk.h"
#include "platform/whole_file.h"
#include "support/folder_chain.h"
#include "support/links.h"
#include "support/linux_programs.h"
#include "support/little_room.h"
#include "support/non_files.h"
#include "support/temp_dir.h"
#include "support/wine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#ifndef _WIN32
#include "support/read_only_rules.h"
#endif

namespace kovalt {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kAnySize = std::numeric_limits<std::uint64_t>::max();
// Another account on this machine, which owns what the tests make in its name.
constexpr int kOtherAccount = 12345;

platform::FolderHandle open_folder(const fs::path& path) {
  auto folder = platform::FolderHandle::open(path);
  if (!folder) throw std::runtime_error("cannot open " + path.string() + ": " + folder.error());
  return std::move(*folder);
}

std::span<const unsigned char> bytes_of(std::string_view text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

// A link gives way to a real folder, each on the way made relative to the one above; what it led to stays.
TEST(FolderHandle, MakeFolderPutsARealFolderInPlaceOfALink) {
  test::TempDir dir;
  test::write_file(dir / "outside/keep.txt", "the player's");
  fs::create_directories(dir / "build");
  const bool linked = test::make_folder_link(dir / "outside", dir / "build/@CF");
  const auto build = open_folder(dir / "build");
  const auto mod = build.make_folder("@CF");
  if (linked && !test::links_open_as_themselves()) {
    EXPECT_FALSE(mod.ok()) << "a link that cannot be removed as itself is refused";
    EXPECT_EQ(test::read_file(dir / "outside/keep.txt"), "the player's");
    return;
  }
  ASSERT_TRUE(mod.ok()) << mod.error();
  const auto addons = mod->make_folder("addons");
  ASSERT_TRUE(addons.ok()) << addons.error();
  auto written = addons->open_file("cf.pbo", platform::FileStream::Mode::create_truncate);
  ASSERT_TRUE(written.ok()) << written.error();
  ASSERT_TRUE(written->write(bytes_of("cf")).ok());
  written->close();
  EXPECT_FALSE(test::links_open_as_themselves() && linked && fs::is_symlink(dir / "build/@CF"));
  EXPECT_EQ(test::read_file(dir / "build/@CF/addons/cf.pbo"), "cf");
  EXPECT_EQ(test::read_file(dir / "outside/keep.txt"), "the player's");
  EXPECT_FALSE(test::is_there(dir / "outside/addons"));
  EXPECT_TRUE(build.make_folder("@CF").ok()) << "a folder already there";
  test::write_file(dir / "build/file", "x");
  EXPECT_FALSE(build.make_folder("file").ok()) << "a file is no folder";
  EXPECT_EQ(test::read_file(dir / "build/file"), "x");
}

// What keeps a regular file from being put at a name goes as itself, but for a folder with content.
TEST(FolderHandle, ClearingAFilesPlaceRemovesWhatIsNoFileButAFolderWithContent) {
  test::TempDir dir;
  test::write_file(dir / "outside/target.pbo", "the player's");
  fs::create_directories(dir / "place");
  const auto folder = open_folder(dir / "place");
  const auto place = dir / "place" / "x.pbo";
  for (const auto kind : test::kNonFiles) {
    SCOPED_TRACE(test::name_of(kind));
    test::make_non_file(kind, place);
    const auto cleared = folder.clear_for_file("x.pbo");
    if (test::running_under_wine()) {  // which can remove none of them; Windows keeps none in a folder
      EXPECT_FALSE(cleared.ok());
      EXPECT_TRUE(test::is_there(place));
      test::remove_place(place);
      continue;
    }
    ASSERT_TRUE(cleared.ok()) << cleared.error();
    EXPECT_EQ(*cleared, platform::FilePlace::clear);
    EXPECT_FALSE(test::is_there(place));
  }
  fs::create_directories(place);
  EXPECT_EQ(folder.clear_for_file("x.pbo").value_or(platform::FilePlace::occupied), platform::FilePlace::clear);
  EXPECT_FALSE(test::is_there(place)) << "an empty folder";
  test::write_file(place / "deep.txt", "someone's");
  EXPECT_EQ(folder.clear_for_file("x.pbo").value_or(platform::FilePlace::clear), platform::FilePlace::occupied);
  EXPECT_EQ(test::read_file(place / "deep.txt"), "someone's");
  fs::remove_all(place);
  test::write_file(place, "a file");
  EXPECT_EQ(folder.clear_for_file("x.pbo").value_or(platform::FilePlace::occupied), platform::FilePlace::clear);
  EXPECT_EQ(test::read_file(place), "a file") << "a regular file stays";
  fs::remove(place);
  EXPECT_EQ(folder.clear_for_file("x.pbo").value_or(platform::FilePlace::occupied), platform::FilePlace::clear);
  if (test::make_file_link(dir / "outside/target.pbo", place)) {
    EXPECT_TRUE(folder.clear_for_file("x.pbo").ok());
    EXPECT_FALSE(test::is_there(place));
    EXPECT_EQ(test::read_file(dir / "outside/target.pbo"), "the player's");
  }
}

// A pipe opened plainly waits for its other end for good; no open here ever waits, in any mode.
TEST(FolderHandle, WhatIsNoRegularFileIsNeverOpenedAsOne) {
  test::TempDir dir;
  fs::create_directories(dir / "place/folder");
  const auto folder = open_folder(dir / "place");
  const platform::FileStream::Mode modes[] = {
      platform::FileStream::Mode::read, platform::FileStream::Mode::create_truncate, platform::FileStream::Mode::append,
      platform::FileStream::Mode::create_append};
  for (const auto kind : test::kNonFiles) {
    SCOPED_TRACE(test::name_of(kind));
    const auto place = dir / "place" / "x";
    test::make_non_file(kind, place);
    for (const auto mode : modes) {
      SCOPED_TRACE(static_cast<int>(mode));
      const auto below = folder.open_file("x", mode);
      ASSERT_FALSE(below.ok());
      EXPECT_EQ(below.error(), platform::kNotARegularFile);
      platform::FileStream by_path;
      const auto opened = by_path.open(place, mode);
      ASSERT_FALSE(opened.ok());
      EXPECT_EQ(opened.error(), platform::kNotARegularFile);
    }
    EXPECT_FALSE(platform::read_whole_file(place, kAnySize).ok());
    EXPECT_TRUE(test::is_there(place)) << "refused, not removed";
    test::remove_place(place);
  }
  EXPECT_EQ(folder.open_file("folder").error(), platform::kNotARegularFile);
}

// A link in the place of the player's own folder is followed when the player (or the system) made it, so
// that a build folder on another disk keeps working; another account's link is refused and stays.
TEST(FolderHandle, AnOwnFolderFollowsOnlyTheUsersOwnLink) {
  test::TempDir dir;
  test::write_file(dir / "elsewhere/@CF/cf.pbo", "cf");
  fs::create_directories(dir / "game");
  const auto game = open_folder(dir / "game");
  bool foreign = true;
  const auto made = game.open_own_folder("made", foreign);
  ASSERT_TRUE(made.ok()) << made.error();
  EXPECT_FALSE(foreign);
  EXPECT_TRUE(fs::is_directory(dir / "game/made")) << "made when missing";

  if (!test::make_folder_link(dir / "elsewhere", dir / "game/own")) GTEST_SKIP() << "links cannot be made here";
  const auto own = game.open_own_folder("own", foreign);
  ASSERT_TRUE(own.ok()) << own.error();
  EXPECT_FALSE(foreign);
  EXPECT_TRUE(platform::OpenFolder(&*own).file_metadata("@CF/cf.pbo"));

  ASSERT_TRUE(test::make_folder_link(dir / "elsewhere", dir / "game/theirs"));
  const auto owner = std::to_string(kOtherAccount) + ":" + std::to_string(kOtherAccount);
  ASSERT_EQ(test::run_linux_program({"chown", "-h", owner, test::linux_path(dir / "game/theirs")}).exit_code, 0);
  // Wine tells a link's owner by what it leads to.
  if (test::running_under_wine()) {
    ASSERT_EQ(test::run_linux_program({"chown", owner, test::linux_path(dir / "elsewhere")}).exit_code, 0);
  }
  const auto theirs = game.open_own_folder("theirs", foreign);
  EXPECT_FALSE(theirs.ok());
  EXPECT_TRUE(foreign);
  EXPECT_TRUE(test::is_there(dir / "game/theirs"));
  EXPECT_EQ(test::read_file(dir / "elsewhere/@CF/cf.pbo"), "cf");
}

// Going back up finds the folder that held this one only while it still does.
TEST(FolderHandle, TheParentIsRefusedOnceTheFolderMovedElsewhere) {
  test::TempDir dir;
  fs::create_directories(dir / "a/b");
  fs::create_directories(dir / "c");
  const auto a = open_folder(dir / "a");
  const auto b = a.open_folder("b");
  ASSERT_TRUE(b.ok()) << b.error();
  const auto identity = a.metadata()->identity;
  const auto parent = b->open_parent(identity);
  ASSERT_TRUE(parent.ok()) << parent.error();
  EXPECT_EQ(parent->metadata()->identity, identity);
  fs::rename(dir / "a/b", dir / "c/b");
  EXPECT_FALSE(b->open_parent(identity).ok());
}

// A tree far deeper than the thread's stack would hold in a recursion, or than the open handles allowed, is
// walked to its end.
TEST(TreeWalk, AChainOfManyThousandFoldersIsWalkedAndRemovedToItsEnd) {
  test::TempDir dir;
#ifdef _WIN32
  constexpr int kDepth = 300;  // wine finds a handle's drive by looking at every folder on its whole path
#else
  constexpr int kDepth = 20000;
#endif
  fs::create_directories(dir / "top");
  test::make_folder_chain(dir / "top", kDepth, "stray.pbo");
  const auto top = open_folder(dir / "top");
  int files = 0, folders = 0;
  std::string deepest;
  std::optional<platform::WalkFailure> failed;
  const platform::TreeVisitor counting{
      .on_entry = [&](const platform::FolderHandle&, const platform::DirectoryEntry&,
                      std::string_view path) -> platform::Result<void> {
        ++files;
        deepest = path;
        return {};
      },
      .after_folder = [&](const platform::FolderHandle&, const platform::DirectoryEntry&,
                          std::string_view) -> platform::Result<void> {
        ++folders;
        return {};
      },
  };
  // Far fewer open files than levels.
  test::run_with_little_room(256 << 10, 64, [&] { failed = platform::walk_tree(top, counting, "top"); });
  ASSERT_FALSE(failed) << failed->path.substr(0, 80) << ": " << failed->reason;
  EXPECT_EQ(files, 1);
  EXPECT_EQ(folders, kDepth);
  EXPECT_EQ(deepest.size(), std::string("top").size() + 2 * kDepth + std::string("/stray.pbo").size());

  const auto removed = platform::run_on_thread_with_stack(
      256 << 10, [&] { ASSERT_TRUE(platform::remove_tree(dir / "top" / "d").ok()); });
  ASSERT_TRUE(removed.ok()) << removed.error();
  EXPECT_FALSE(test::is_there(dir / "top/d"));
}

#ifndef _WIN32  // POSIX permission bits: Windows files have none to take away
// A lock file that another account made and this one may only read still locks, through a read-only handle;
// one that it may not open at all leaves the lock unavailable, and says why.
TEST(FileLock, AnotherAccountsLockFileLocksWhereItMayBeReadAndSaysWhyWhereNot) {
  test::TempDir dir;
  fs::create_directories(dir / "shared");
  test::write_file(dir / "shared/sync.lock", "");
  const auto folder = open_folder(dir / "shared");
  fs::permissions(dir / "shared/sync.lock", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  {
    test::PermissionsBind bind;
    const platform::FileLock first(folder, "sync.lock");
    EXPECT_EQ(first.state(), platform::FileLock::State::held) << first.error();
    const platform::FileLock second(folder, "sync.lock");
    EXPECT_EQ(second.state(), platform::FileLock::State::busy);
  }
  fs::permissions(dir / "shared/sync.lock", fs::perms::none);
  {
    test::PermissionsBind bind;
    const platform::FileLock lock(folder, "sync.lock");
    EXPECT_EQ(lock.state(), platform::FileLock::State::unavailable);
    EXPECT_THAT(lock.error(), ::testing::EndsWith("(os error 13)"));
  }
  EXPECT_TRUE(fs::is_regular_file(dir / "shared/sync.lock"));
}

// Linux moves names: a file put under the stream's name meanwhile is not moved in its place.
TEST(FileStream, OnlyTheFileThatWasWrittenIsMovedOverItsTarget) {
  test::TempDir dir;
  fs::create_directories(dir / "f");
  const auto folder = open_folder(dir / "f");
  auto written = folder.open_file("a.part", platform::FileStream::Mode::create_truncate);
  ASSERT_TRUE(written.ok()) << written.error();
  ASSERT_TRUE(written->write(bytes_of("verified")).ok());
  fs::rename(dir / "f/a.part", dir / "f/moved-away");
  test::write_file(dir / "f/a.part", "planted");
  test::write_file(dir / "f/a", "old");
  EXPECT_FALSE(written->move_over(folder, "a").ok());
  EXPECT_EQ(test::read_file(dir / "f/a"), "old");
  EXPECT_EQ(test::read_file(dir / "f/a.part"), "planted");
}
#endif

}  // namespace
}  // namespace kovalt
