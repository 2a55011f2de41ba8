// Files, their metadata and folder listings, under Cyrillic names and paths longer than Windows' old
// 260-character limit.
#include "platform/file_identity.h"
#include "platform/file_metadata.h"
#include "platform/file_stream.h"
#include "platform/folder_handle.h"
#include "platform/os_error.h"
#include "platform/private_temp_dir.h"
#include "platform/utf8_path.h"
#include "platform/whole_file.h"
#include "support/file_times.h"
#include "support/large_files.h"
#include "support/links.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <limits>

#ifdef _WIN32
#include <windows.h>
#endif

namespace kovalt {
namespace {

namespace fs = std::filesystem;
using ::testing::UnorderedElementsAre;

// The limit passed to read_whole_file where a test means no limit at all: the largest 64-bit
// value, which no file made here comes near.
constexpr std::uint64_t kAnySize = std::numeric_limits<std::uint64_t>::max();

#ifdef _WIN32
// The codes the system gives for a missing file and for a missing folder. Windows tells the two
// apart, while POSIX reports ENOENT for both, so tests comparing error texts use these names on
// either platform.
constexpr int kNoSuchFile = ERROR_FILE_NOT_FOUND;
constexpr int kNoSuchFolder = ERROR_PATH_NOT_FOUND;
#else
constexpr int kNoSuchFile = ENOENT;
constexpr int kNoSuchFolder = ENOENT;
#endif

// A folder below `base` whose path is more than 300 characters long, made level by level (the library's
// own folder functions keep to the old limit on Windows).
fs::path long_folder(const fs::path& base) {
  // On Windows the native path counts UTF-16 units. Eight levels of 32 characters, each with a
  // separator, add 264, and "Папка DayZ" adds 11 more. The temp folder's own path carries the
  // total past 300, which the test asserts.
  fs::path folder = base / platform::path_from_utf8("Папка DayZ");
  for (int level = 0; level < 8; ++level)
    folder /= platform::path_from_utf8("очень-длинное-имя-папки-сборки-" + std::to_string(level));
  fs::path made;
  // Iterating a path yields its root name, its root directory and then each part. So `made` grows
  // one level at a time, and every parent is created before its child.
  for (const auto& part : folder) {
    made /= part;
#ifdef _WIN32
    if (made.has_relative_path()) CreateDirectoryW((L"\\\\?\\" + made.native()).c_str(), nullptr);
#else
    // The library's own call suffices here. A level that already exists, such as the root or the
    // temp base, makes it return false rather than throw.
    fs::create_directory(made);
#endif
  }
  return folder;
}

// Views the text's bytes as unsigned char without copying, the span that FileStream takes. The
// view lasts only as long as the text, which here is always a literal.
std::span<const unsigned char> bytes_of(std::string_view text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

TEST(FileStream, WritesAppendsAndReadsInWholeChunksUnderALongCyrillicPath) {
  test::TempDir dir;
  const fs::path folder = long_folder(dir.path());
  ASSERT_GT(folder.native().size(), 300u);
  const fs::path file = folder / platform::path_from_utf8("файл.pbo");
  platform::FileStream out;
  // The three writing modes in turn: create_truncate makes the file with 10 bytes, append adds 3
  // to it, and create_append adds 3 more, for 16 bytes in all.
  ASSERT_TRUE(out.open(file, platform::FileStream::Mode::create_truncate).ok());
  ASSERT_TRUE(out.write(bytes_of("0123456789")).ok());
  out.close();
  ASSERT_TRUE(out.open(file, platform::FileStream::Mode::append).ok());
  ASSERT_TRUE(out.write(bytes_of("abc")).ok());
  out.close();
  ASSERT_TRUE(out.open(file, platform::FileStream::Mode::create_append).ok());
  ASSERT_TRUE(out.write(bytes_of("def")).ok());
  out.close();

  platform::FileStream in;
  ASSERT_TRUE(in.open(file, platform::FileStream::Mode::read).ok());
  std::array<unsigned char, 7> chunk{};
  std::vector<std::size_t> counts;
  std::string content;
  // Reads until a call fails or returns 0. With a 7-byte buffer the 16 bytes arrive as 7, 7 and 2,
  // so each read fills the buffer while enough bytes remain.
  for (auto got = in.read(chunk); got.ok() && *got > 0; got = in.read(chunk)) {
    counts.push_back(*got);
    content.append(reinterpret_cast<const char*>(chunk.data()), *got);
  }
  EXPECT_EQ(counts, (std::vector<std::size_t>{7, 7, 2}));
  EXPECT_EQ(content, "0123456789abcdef");
  EXPECT_EQ(platform::read_whole_file(file, kAnySize).value_or(""), "0123456789abcdef");

  const auto meta = platform::file_metadata(file);
  ASSERT_TRUE(meta);
  EXPECT_TRUE(meta->is_file);
  EXPECT_FALSE(meta->is_directory);
  EXPECT_EQ(meta->size, 16u);

  // The file is looked up by its path relative to an opened ancestor, turned into UTF-8 with the
  // platform's separator, so the lookup walks all eight long levels below the handle.
  const auto top = platform::FolderHandle::open(dir.path() / platform::path_from_utf8("Папка DayZ"));
  ASSERT_TRUE(top.ok()) << top.error();
  platform::OpenFolder held(&*top);
  const auto below = held.file_metadata(platform::utf8_of(file.lexically_relative(dir.path() / platform::path_from_utf8("Папка DayZ"))));
  ASSERT_TRUE(below);
  EXPECT_EQ(below->size, 16u);
  const auto opened = platform::FolderHandle::open(folder);
  ASSERT_TRUE(opened.ok()) << opened.error();
  const auto listing = opened->entries();
  ASSERT_TRUE(listing.ok()) << listing.error();
  // The deepest folder holds only the one file, so a listing of exactly one entry also shows that
  // "." and ".." are not listed.
  ASSERT_EQ(listing->size(), 1u);
  EXPECT_EQ(listing->front().name, "файл.pbo");
}

TEST(FileStream, FailuresGiveTheSystemsText) {
  test::TempDir dir;
  platform::FileStream stream;
  // The failure text must equal the system's own message for that code, not a wording of the
  // stream's own.
  const auto missing = stream.open(dir / "missing.bin", platform::FileStream::Mode::read);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), platform::os_error_text(kNoSuchFile));
  const auto not_there = stream.open(dir / "missing.bin", platform::FileStream::Mode::append);
  EXPECT_FALSE(not_there.ok()) << "append opens only an existing file";
  ASSERT_TRUE(stream.open(dir / "made.bin", platform::FileStream::Mode::create_append).ok());
  stream.close();
  EXPECT_TRUE(fs::is_regular_file(dir / "made.bin")) << "create_append makes a missing file";
  // A folder given as the file fails rather than reading as empty text.
  EXPECT_FALSE(platform::read_whole_file(dir.path(), kAnySize).ok()) << "a folder is no file";
}

// A symbolic link to a file; the C++ library of the Windows build makes none, so the system is asked (and
// wine claims success without making one, so the link is looked for).
bool make_file_link(const fs::path& target, const fs::path& link) {
#ifdef _WIN32
  // The call's own result is ignored. A link counts as made only if the path now exists and
  // carries the reparse-point attribute; a missing path gives INVALID_FILE_ATTRIBUTES, which fails
  // the first test.
  CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
  const DWORD attributes = GetFileAttributesW(link.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
#else
  std::error_code error;
  // The error_code overload reports a refusal instead of throwing, so the caller can skip the
  // test.
  fs::create_symlink(target, link, error);
  return !error;
#endif
}

TEST(FileStream, WritingModesRefuseALinkAtThePathAndReadingFollowsIt) {
  test::TempDir dir;
  const fs::path target = dir / "target.bin";
  platform::FileStream stream;
  ASSERT_TRUE(stream.open(target, platform::FileStream::Mode::create_truncate).ok());
  ASSERT_TRUE(stream.write(bytes_of("kept")).ok());
  stream.close();
  if (!make_file_link(target, dir / "link.bin")) GTEST_SKIP() << "symbolic links cannot be made here";
  // A link to a file that does not exist. It shows that no writing mode creates a file through a
  // dangling link. Once the first link could be made, this one must be made too.
  ASSERT_TRUE(make_file_link(dir / "nowhere.bin", dir / "dangling.bin"));

  // Three writing modes against two links gives six opens, and every one must fail.
  for (const auto mode : {platform::FileStream::Mode::create_truncate, platform::FileStream::Mode::append,
                          platform::FileStream::Mode::create_append})
    for (const char* link : {"link.bin", "dangling.bin"})
      EXPECT_FALSE(stream.open(dir / link, mode).ok()) << link << " opened for writing in mode " << static_cast<int>(mode);
  // Afterwards the real target is neither truncated nor added to, and the dangling link's target
  // was never created. Reading through the link still reaches the target's bytes.
  EXPECT_EQ(platform::read_whole_file(target, kAnySize).value_or(""), "kept");
  EXPECT_FALSE(fs::exists(dir / "nowhere.bin"));
  EXPECT_EQ(platform::read_whole_file(dir / "link.bin", kAnySize).value_or(""), "kept");
}

TEST(ReadWholeFile, RefusesAFileLongerThanItsLimitWithoutReadingIt) {
  test::TempDir dir;
  test::write_file(dir / "f.json", "0123456789abcdef");
  // A limit equal to the length is allowed: 16 bytes pass a limit of 16 and fail one of 15. The
  // limit appears in the error text.
  EXPECT_EQ(platform::read_whole_file(dir / "f.json", 16).value_or("refused"), "0123456789abcdef");
  const auto over = platform::read_whole_file(dir / "f.json", 15);
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error(), "larger than 15 bytes");

  // Judged by its length: not a byte of a 64 MiB hole is read for a limit of 1 MiB.
  test::make_sparse_file(dir / "huge.json", 64u << 20);
  // Filled inside the measured call. bytes_read_during counts the bytes read while it runs, so
  // fewer than 4096 means the 64 MiB file was refused by its size alone.
  std::optional<platform::Result<std::string>> huge;
  const auto read = test::bytes_read_during([&] { huge = platform::read_whole_file(dir / "huge.json", 1u << 20); });
  EXPECT_FALSE(huge->ok());
  EXPECT_LT(read, 4096u);
#ifndef _WIN32
  // A file longer than its length said when it was examined (the kernel's files claim 0 bytes): the read
  // itself stops past the limit.
  const fs::path grown = "/proc/self/status";
  // The metadata claims 0 bytes here, so a check on size alone would pass this file. The 64-byte
  // limit must therefore be kept while reading, and a 1 MiB limit still yields the whole text.
  ASSERT_EQ(platform::file_metadata(grown)->size, 0u);
  EXPECT_FALSE(platform::read_whole_file(grown, 64).ok());
  EXPECT_TRUE(platform::read_whole_file(grown, 1u << 20).value_or("").starts_with("Name:"));
#endif
}

// A file written for the build is moved into place as it was written: no other program writes to it first.
TEST(FileStream, AFileOpenForWritingIsMovedAsItselfAndOthersCanOnlyReadItMeanwhile) {
  test::TempDir dir;
  const fs::path partial = dir / "a.pbo.part";
  const auto folder = platform::FolderHandle::open(dir.path());
  ASSERT_TRUE(folder.ok()) << folder.error();
  // The partial file is created through the folder handle and later moved by name within that same
  // folder, so the move renames the very file this stream wrote.
  auto opened = folder->open_file("a.pbo.part", platform::FileStream::Mode::create_truncate);
  ASSERT_TRUE(opened.ok()) << opened.error();
  auto& out = *opened;
  ASSERT_TRUE(out.write(bytes_of("verified")).ok());
  EXPECT_EQ(platform::read_whole_file(partial, kAnySize).value_or(""), "verified");
  platform::FileStream other;
#ifdef _WIN32
  // While the stream holds the file, another writer's open and a delete are both refused, though
  // the read above succeeded.
  EXPECT_FALSE(other.open(partial, platform::FileStream::Mode::append).ok());
  EXPECT_FALSE(DeleteFileW(partial.c_str()));
#endif
  test::write_file(dir / "a.pbo", "old");
  // move_over replaces the existing "a.pbo" and removes the ".part" name. It also closes the
  // stream, so the later append open succeeds even on Windows.
  const auto moved = out.move_over(*folder, "a.pbo");
  ASSERT_TRUE(moved.ok()) << moved.error();
  EXPECT_EQ(test::read_file(dir / "a.pbo"), "verified");
  EXPECT_FALSE(fs::exists(partial));
  EXPECT_TRUE(other.open(dir / "a.pbo", platform::FileStream::Mode::append).ok()) << "closed once moved";
}

TEST(FileStream, CreateNewMakesOnlyAFileThatIsNotThere) {
  test::TempDir dir;
  platform::FileStream out;
  ASSERT_TRUE(out.open(dir / "new.tmp", platform::FileStream::Mode::create_new).ok());
  out.close();
  test::write_file(dir / "taken.tmp", "someone else's");
  // create_new refuses a name that exists, whether this stream made it or someone else wrote it,
  // and leaves the existing bytes untouched.
  EXPECT_FALSE(out.open(dir / "new.tmp", platform::FileStream::Mode::create_new).ok());
  EXPECT_FALSE(out.open(dir / "taken.tmp", platform::FileStream::Mode::create_new).ok());
  EXPECT_EQ(test::read_file(dir / "taken.tmp"), "someone else's");
}

TEST(FileIdentity, TellsFilesApartAsTheFileSystemDoes) {
  test::TempDir dir;
  test::write_file(dir / "Twin.pbo", "a");
  test::write_file(dir / "other.pbo", "b");
  const auto twin = platform::file_identity(dir / "Twin.pbo");
  ASSERT_TRUE(twin);
  EXPECT_EQ(platform::file_identity(dir / "Twin.pbo"), twin);
  EXPECT_NE(platform::file_identity(dir / "other.pbo"), twin);
  EXPECT_FALSE(platform::file_identity(dir / "missing.pbo"));
#ifdef _WIN32  // one file under both spellings
  EXPECT_EQ(platform::file_identity(dir / "tWIN.pbo"), twin);
#else  // another file, or none
  test::write_file(dir / "tWIN.pbo", "c");
  EXPECT_NE(platform::file_identity(dir / "tWIN.pbo"), twin);
#endif
  // Runs only where a link can be made. The link must not take the identity of the file it leads
  // to.
  if (make_file_link(dir / "Twin.pbo", dir / "link.pbo")) {
    EXPECT_NE(platform::file_identity(dir / "link.pbo"), twin) << "a link is a file of its own";
  }
}

TEST(OpenFolder, ExaminesAndOpensPathsBelowItWithEitherSeparator) {
  test::TempDir dir;
  test::write_file(dir / "build/@CF/addons/cf.pbo", "12345");
  test::write_file(dir / "build/@CF/keys/cf.bikey", "key");
  const auto top = platform::FolderHandle::open(dir / "build");
  ASSERT_TRUE(top.ok()) << top.error();
  platform::OpenFolder build(&*top);
  const auto file = build.file_metadata("@CF/addons/cf.pbo");
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->is_file);
  EXPECT_EQ(file->size, 5u);
  const auto folder = build.file_metadata("@CF/addons");
  ASSERT_TRUE(folder);
  EXPECT_TRUE(folder->is_directory);
  EXPECT_TRUE(build.file_metadata("@CF/keys/cf.bikey"));
  // make_preferred turns the slashes into backslashes on Windows and leaves them elsewhere, so
  // this checks that the native separator is taken too.
  EXPECT_TRUE(build.file_metadata(platform::utf8_of(fs::path("@CF/addons/cf.pbo").make_preferred())));
  EXPECT_FALSE(build.file_metadata("@CF/addons/missing.pbo"));
  EXPECT_FALSE(build.file_metadata("@CF/missing/cf.pbo"));
  // A ".." part and an empty part are both refused rather than resolved, though each of these
  // paths would name an existing file.
  EXPECT_FALSE(build.file_metadata("@CF/keys/../addons/cf.pbo"));
  EXPECT_FALSE(build.file_metadata("@CF//addons/cf.pbo"));
  EXPECT_TRUE(build.file_metadata("@CF/addons/cf.pbo")) << "after paths elsewhere";
  auto stream = build.open_file("@CF/addons/cf.pbo");
  ASSERT_TRUE(stream.ok()) << stream.error();
  std::array<unsigned char, 8> buffer{};
  EXPECT_EQ(stream->read(buffer).value_or(0), 5u);
  EXPECT_FALSE(build.open_file("@CF/addons/missing.pbo").ok());
  // An OpenFolder over a null folder gives no metadata instead of examining any path.
  EXPECT_FALSE(platform::OpenFolder(nullptr).file_metadata("@CF/addons/cf.pbo")) << "below no folder";
}

// Below the folder nothing is followed: what a link (to a folder on the way, or at a file's place) leads
// to is not there. The folder itself may be a link.
TEST(OpenFolder, FollowsNoLinkBelowIt) {
  test::TempDir dir;
  test::write_file(dir / "outside/addons/cf.pbo", "12345");
  test::write_file(dir / "build/@CF/addons/real.pbo", "real");
  const auto top = platform::FolderHandle::open(dir / "build");
  ASSERT_TRUE(top.ok()) << top.error();
  int made = 0;
  // Each case runs only if its link could be made. `made` counts them, so the test is skipped only
  // when none could.
  if (test::make_folder_link(dir / "outside", dir / "build/@Linked")) {
    ++made;
    platform::OpenFolder build(&*top);
    EXPECT_FALSE(build.file_metadata("@Linked/addons/cf.pbo"));
    // Even the link's own entry is not reported, as if nothing were there.
    EXPECT_FALSE(build.file_metadata("@Linked"));
    EXPECT_FALSE(build.open_file("@Linked/addons/cf.pbo").ok());
  }
  if (test::make_folder_link(dir / "outside/addons", dir / "build/@CF/linked")) {
    ++made;
    platform::OpenFolder build(&*top);
    EXPECT_TRUE(build.file_metadata("@CF/addons/real.pbo"));
    EXPECT_FALSE(build.file_metadata("@CF/linked/cf.pbo")) << "after a real folder of the same mod";
  }
  if (test::make_file_link(dir / "outside/addons/cf.pbo", dir / "build/@CF/addons/link.pbo")) {
    ++made;
    platform::OpenFolder build(&*top);
    EXPECT_FALSE(build.file_metadata("@CF/addons/link.pbo"));
    EXPECT_FALSE(build.open_file("@CF/addons/link.pbo").ok());
  }
  // Only links below the folder are refused; the folder handle itself may be opened through a
  // link.
  if (test::make_folder_link(dir / "build", dir / "build-link")) {
    ++made;
    const auto through_link = platform::FolderHandle::open(dir / "build-link");
    ASSERT_TRUE(through_link.ok()) << through_link.error();
    EXPECT_TRUE(platform::OpenFolder(&*through_link).file_metadata("@CF/addons/real.pbo"));
  }
  if (made == 0) GTEST_SKIP() << "symbolic links cannot be made here";
}

TEST(FileMetadata, LastWriteTimesAreWholeUnixSecondsRoundedDown) {
  using namespace std::chrono;
  test::TempDir dir;
  test::write_file(dir / "f", "");
  const struct {
    sys_time<milliseconds> written;
    std::int64_t seconds;
  } cases[] = {
      {sys_time<milliseconds>(milliseconds(1'700'000'000'500)), 1'700'000'000},
      {sys_time<milliseconds>(milliseconds(-1'500)), -2},
  };
  for (const auto& c : cases) {
    test::set_last_write(dir / "f", c.written);
    const auto meta = platform::file_metadata(dir / "f");
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->modified_unix_secs, c.seconds);
  }
  EXPECT_FALSE(platform::file_metadata(dir / "missing"));
}

TEST(FolderHandle, NamesEntriesInUtf8AndTellsFoldersApart) {
  test::TempDir dir;
  test::write_file(dir.path() / platform::path_from_utf8("Мод/конфиг.cpp"), "");
  test::write_file(dir / "readme.txt", "");
  const auto opened = platform::FolderHandle::open(dir.path());
  ASSERT_TRUE(opened.ok()) << opened.error();
  const auto listing = opened->entries();
  ASSERT_TRUE(listing.ok()) << listing.error();
  std::vector<std::pair<std::string, bool>> entries;
  // Pairs each entry's UTF-8 name with its folder flag. UnorderedElementsAre makes the check
  // independent of listing order, and only the direct children of the folder are expected.
  for (const auto& entry : *listing) entries.emplace_back(entry.name, entry.is_folder);
  EXPECT_THAT(entries, UnorderedElementsAre(std::pair<std::string, bool>{"Мод", true},
                                            std::pair<std::string, bool>{"readme.txt", false}));
  const auto missing = platform::FolderHandle::open(dir / "missing");
  ASSERT_FALSE(missing.ok());
  // A missing folder gives the missing-path text, which on Windows differs from the missing-file
  // text.
  EXPECT_EQ(missing.error(), platform::os_error_text(kNoSuchFolder));
}

TEST(PrivateTempDir, EachCallMakesANewFolderNamedFromThePrefix) {
  // Two calls with the same prefix must yield two distinct folders.
  const auto first = platform::make_private_temp_dir("kovalt-platform-test-");
  const auto second = platform::make_private_temp_dir("kovalt-platform-test-");
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_NE(*first, *second);
  for (const auto& folder : {*first, *second}) {
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(platform::utf8_of(folder.filename()).starts_with("kovalt-platform-test-"));
    test::write_file(folder / "installer.exe", "MZ");  // the owner may use it
    EXPECT_EQ(platform::read_whole_file(folder / "installer.exe", kAnySize).value_or(""), "MZ");
#ifndef _WIN32
    // Outside Windows the folder's permissions are exactly owner read, write and execute, with
    // nothing for group or others.
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
#endif
    // These folders are not owned by a TempDir, so the test removes them itself.
    fs::remove_all(folder);
  }
}

}  // namespace
}  // namespace kovalt
