// Build checks that end early: game folder, refusal, manifest failures, offline mode, file failures.
#include "build_fixture.h"

#include "host/document_limits.h"
#include "host/stop_flag.h"
#include "platform/os_error.h"
#include "support/large_files.h"
#include "support/non_files.h"
#include "support/read_only_rules.h"
#include "sync/fold_case.h"
#include "sync/hash_cache.h"

#include <gmock/gmock.h>

namespace kovalt {
namespace {

using nlohmann::json;
using test::pattern_bytes;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Keeps each log line from its first space on, dropping the time before it; a line with no space
// has find give npos, and npos + 1 wraps to 0, so that line is kept whole.
std::vector<std::string> log_lines(const std::string& log) {
  std::vector<std::string> lines;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) lines.push_back(line.substr(line.find(' ') + 1));  // no time
  return lines;
}

// A hostile document: an integer beyond 64 bits, then arrays nested 100000 deep.
const std::string kDeepDocument =
    R"({"n": 123456789012345678901234567890, "files": [], "deep": )" + std::string(100000, '[') + std::string(100000, ']') + "}";

class CheckErrors : public test::BuildFixture {
 protected:
  CheckErrors() {
    mods = {{"@CF", "", ""}};
    add_file("@CF/addons/a.pbo", "aaaa");
    add_file("@CF/addons/b.pbo", "bbbb");
  }
};

// A folder standing where the game's executable should be counts as no game: the check must stop
// before asking the storage anything and before a manifest is cached.
TEST_F(CheckErrors, AGameFolderWithoutTheGameIsRefusedBeforeAnythingElse) {
  std::filesystem::remove(game / "DayZ_x64.exe");
  std::filesystem::create_directory(game / "DayZ_x64.exe");
  const auto result = run();
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "Не нашёл DayZ, укажите папку игры в настройках");
  EXPECT_THAT(nginx->requests(), IsEmpty());
  EXPECT_FALSE(std::filesystem::exists(data / "manifest.json"));
}

// A refusal is an ok result carrying "deny" with the account number, not an error, and it must
// leave the cached manifest and hash cache untouched and send no events.
TEST_F(CheckErrors, ARefusedPlayerGetsTheDenyReplyAndTheDataFilesStayAsTheyWere) {
  test::write_file(data / "manifest.json", "old manifest");
  test::write_file(data / "hashes.json", "old hashes");
  for (const auto& [account, status] : {std::pair{666u, "403"}, std::pair{401u, "401"}}) {
    // Cleared each round so error_log() holds only the one line this account's refusal writes.
    std::filesystem::remove(data / "error.log");
    login(account);
    const auto result = run();
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result.value(),
              json({{"deny", std::to_string(account)}, {"ok", false}, {"text", "Вас нет в списке игроков"}}));
    EXPECT_EQ(test::read_file(data / "manifest.json"), "old manifest");
    EXPECT_EQ(test::read_file(data / "hashes.json"), "old hashes");
    EXPECT_THAT(log_lines(error_log()),
                ElementsAre(std::string("manifest: ") + status + " for " + std::to_string(account)));
  }
  EXPECT_THAT(app.events(), IsEmpty());
}

// Each case is a label, the path asked for on the storage and the start of the one line the log
// must get; an empty path stands for a loopback address with no server behind it.
TEST_F(CheckErrors, AManifestThatCannotBeHadEndsWithNoConnectionAndOneLogLine) {
  const std::tuple<const char*, std::string, std::string> cases[] = {
      {"missing", "/build/none.json", "manifest: HTTP status 404 Not Found for url ("},
      {"empty body", "/build/empty.json", "manifest: "},
      {"not JSON", "/build/text.json", "manifest: "},
      {"with byte-order mark", "/build/bom.json", "manifest: "},
      {"nested 100000 deep", "/build/deep.json", "manifest: "},
      {"longer than a manifest can be", "/build/long.json", "manifest: the manifest is longer than 67108864 bytes"},
      {"no server", "", "manifest: "},
  };
  test::write_file(stored("empty.json"), "");
  test::write_file(stored("text.json"), "{files");
  test::write_file(stored("bom.json"), "\xEF\xBB\xBF{}");
  test::write_file(stored("deep.json"), kDeepDocument);
  // A valid document padded with (64 << 20) + 1 = 67108865 spaces, one byte past the 67108864 the
  // log line names, so only its length fails it.
  test::write_file(stored("long.json"), json({{"files", entries}}).dump() + std::string((64 << 20) + 1, ' '));
  // The cached manifest must still read "{}" after every failed fetch: a failure never replaces
  // it.
  test::write_file(data / "manifest.json", "{}");
  for (const auto& [label, path, logged] : cases) {
    std::filesystem::remove(data / "error.log");
    manifest_url = path.empty() ? "http://127.0.0.1:1/build/manifest.json" : nginx->url(path);
    const auto result = run();
    ASSERT_FALSE(result.ok()) << label;
    EXPECT_EQ(result.error(), "Нет связи с хранилищем сборки, попробуйте позже") << label;
    const auto lines = log_lines(error_log());
    ASSERT_EQ(lines.size(), 1u) << label;
    EXPECT_THAT(lines[0], ::testing::StartsWith(logged)) << label;
    EXPECT_EQ(test::read_file(data / "manifest.json"), "{}") << label;
  }
}

// A relative address has no host, so the request itself fails; it still reads as no connection and
// logs one line.
TEST_F(CheckErrors, AManifestAddressWithoutSlashFailsInTheRequest) {
  manifest_url = "manifest.json";
  const auto result = run();
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "Нет связи с хранилищем сборки, попробуйте позже");
  EXPECT_EQ(log_lines(error_log()).size(), 1u);
}

// What stands at the cached manifest's place and is no file is never read: a pipe there would hold every
// check up for good. The check ends with a text that names it, and it stays.
TEST_F(CheckErrors, AManifestPlaceTakenByWhatIsNoFileEndsTheCheckNamingIt) {
  const auto place = data / "manifest.json";
  const auto in_the_way = "Лаунчеру мешает " + platform::utf8_of(place) + ", уберите это и жмите ещё раз";
  std::filesystem::create_directories(data);
  // Each kind of non-file is made at the manifest's place, must end the check and still be there
  // after, then is removed before the next kind.
  for (const auto kind : test::kNonFiles) {
    SCOPED_TRACE(test::name_of(kind));
    test::make_non_file(kind, place);
    const auto result = run();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), in_the_way);
    EXPECT_TRUE(test::is_there(place));
    test::remove_place(place);
  }
  // A folder with an entry inside is also in the way, and the check must leave it and its entry
  // where they are.
  std::filesystem::create_directories(place / "x");
  const auto folder = run();
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error(), in_the_way);
  EXPECT_TRUE(std::filesystem::exists(place / "x"));
  EXPECT_THAT(file_requests(), IsEmpty());
}

// The cached manifest lists the same two files and both are in place, so with no storage address
// the check can finish from local files alone.
TEST_F(CheckErrors, OfflineUsesTheCachedManifestAndCannotFetch) {
  test::write_file(data / "manifest.json", json({{"files", entries}}).dump());
  test::write_file(build_file("@CF/addons/a.pbo"), "aaaa");
  test::write_file(build_file("@CF/addons/b.pbo"), "bbbb");
  manifest_url.clear();
  login(0);  // nobody logged in: offline does not ask
  const auto good = run();
  ASSERT_TRUE(good.ok()) << good.error();
  EXPECT_EQ(good.value()["text"], "Мод на месте");
  EXPECT_EQ(app.events().front()["text"], "Проверяю файлы");  // no Steam wait first

  // With b.pbo gone and the hash cache dropped, the check finds a file to fetch, has no storage to
  // fetch it from, and ends with that text; it still saves a.pbo's hash, which is the one cache
  // entry.
  std::filesystem::remove(build_file("@CF/addons/b.pbo"));
  std::filesystem::remove(data / "hashes.json");
  const auto missing = run();
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "Хранилище сборки не указано");
  EXPECT_EQ(load_hash_cache(data / "hashes.json").size(), 1u);  // saved by the file check
  EXPECT_THAT(nginx->requests(), IsEmpty());
}

TEST_F(CheckErrors, DeeplyNestedDataFilesReadAsBroken) {
  test::write_file(data / "manifest.json", kDeepDocument);
  test::write_file(data / "hashes.json", kDeepDocument);
  manifest_url.clear();
  const auto result = run();
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result.value()["missing"], json({"@CF"}));  // no manifest files: judged by its addons folder
}

// Sparse files one byte over kBuildDocument take no disk space; fewer than 1u << 20 = 1048576
// bytes read during the check shows both were judged by size and not read.
TEST_F(CheckErrors, DataFilesOverTheirLimitReadAsBrokenUnread) {
  test::make_sparse_file(data / "manifest.json", document_limits::kBuildDocument + 1);
  test::make_sparse_file(data / "hashes.json", document_limits::kBuildDocument + 1);
  manifest_url.clear();
  CommandResult result = json(nullptr);
  const auto read = test::bytes_read_during([&] { result = run(); });
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result.value()["missing"], json({"@CF"}));
  EXPECT_LT(read, 1u << 20);
}

// With a.pbo gone from the storage, its 404 must be the only file request: b.pbo is never asked
// for once a file fails.
TEST_F(CheckErrors, AMissingAssetEndsTheCheckBeforeLaterFiles) {
  std::filesystem::remove(stored("a.pbo"));
  const auto result = run();
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "Хранилище сборки не отдаёт файл, попробуйте позже");
  EXPECT_THAT(log_lines(error_log()), ElementsAre("a.pbo: 404 Not Found"));
  EXPECT_THAT(file_requests(), ElementsAre(HasSubstr("GET /build/a.pbo 404")))
      << ::testing::PrintToString(nginx->requests());
  EXPECT_FALSE(std::filesystem::exists(data / "hashes.json"));  // nothing was learned, so nothing is written
}

// The stored body is 4 + 8 MiB while the manifest says 4 bytes; the transfer stops as the body
// passes 4, so the part file holds the first four bytes and nothing is placed.
TEST_F(CheckErrors, ABodyLongerThanTheManifestSizeIsCutThereAndReplacedNextTime) {
  // A storage that keeps sending fills no disk: the transfer ends as the body passes the file's size.
  test::write_file(stored("a.pbo"), "aaaa" + std::string(8 << 20, 'X'));
  const auto result = run();
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "a.pbo пришёл не целиком, жмите ещё раз");
  EXPECT_EQ(test::read_file(build_file("@CF/addons/a.pbo.part")), "aaaa");
  EXPECT_FALSE(std::filesystem::exists(build_file("@CF/addons/a.pbo")));

  test::write_file(stored("a.pbo"), "aaaa");
  const auto again = run();
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(test::read_file(build_file("@CF/addons/a.pbo")), "aaaa");
  // Index 1 is the second check's request; "range=-" shows it asked for the whole file rather than
  // resuming from the four bytes left in the part file.
  EXPECT_THAT(file_requests()[1], HasSubstr("GET /build/a.pbo 200 range=-"));  // not resumed
}

// The stored bytes have the manifest's size but another hash, so only the hash check catches them:
// the old target stays and the part file is deleted.
TEST_F(CheckErrors, CorruptDataNeverReplacesTheTarget) {
  test::write_file(build_file("@CF/addons/a.pbo"), "old!");
  test::write_file(stored("a.pbo"), "aXaa");
  const auto result = run();
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "a.pbo пришёл битым, жмите ещё раз");
  EXPECT_EQ(test::read_file(build_file("@CF/addons/a.pbo")), "old!");
  EXPECT_FALSE(std::filesystem::exists(build_file("@CF/addons/a.pbo.part")));
}

#ifndef _WIN32  // POSIX permission bits: Windows files have none to take away
// A game folder that the player may read but not write (another account's Steam library): a complete build
// is checked without the build folder's lock, or with a lock file that is there, which a read-only handle
// locks; a check that then has to write, without the lock, fails with a text that names the lock's file and
// the system's reason.
TEST_F(CheckErrors, AGameFolderThePlayerCannotWriteIsCheckedWhileNothingMustBeWritten) {
  namespace fs = std::filesystem;
  test::write_file(build_file("@CF/addons/a.pbo"), "aaaa");
  test::write_file(build_file("@CF/addons/b.pbo"), "bbbb");
  const auto lock_file = build_file("sync.lock");
  // Read-only gives the owner read and enter but no write on the game folder, the build folder,
  // @CF and addons; false restores full owner rights.
  const auto make_read_only = [&](bool read_only) {
    const auto folders = read_only ? fs::perms::owner_read | fs::perms::owner_exec : fs::perms::owner_all;
    for (const auto& folder : {game, build_file(""), build_file("@CF"), build_file("@CF/addons")})
      fs::permissions(folder, folders);
  };
  const struct {
    const char* what;
    bool lock_file_there;
    bool file_missing;
  } cases[] = {
      {"no lock file", false, false},
      {"a lock file", true, false},
      {"a file to fetch", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(lock_file);
    if (c.lock_file_there) test::write_file(lock_file, "");
    if (c.file_missing) fs::remove(build_file("@CF/addons/b.pbo"));
    make_read_only(true);
    // CommandResult needs a value before the run assigns it; the run happens inside the bind's
    // scope, and write access comes back before any assertion so the next case can change files.
    CommandResult result = ErrorText{""};
    {
      test::PermissionsBind bind;
      result = run(true);
    }
    make_read_only(false);
    if (c.file_missing) {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error(), "Сборку не изменить: нет доступа к " + platform::utf8_of(lock_file) + " (" +
                                    platform::os_error_text(EACCES) + ")");
    } else {
      ASSERT_TRUE(result.ok()) << result.error();
      EXPECT_EQ(result.value()["text"], "Мод на месте");
    }
    // The check never makes a lock file that was absent, nor removes one that was there.
    EXPECT_EQ(fs::exists(lock_file), c.lock_file_there);
  }
}

// The data folder is made read-only, so saving the fetched manifest fails; the error is just the
// system's text, the older manifest stays and no file is fetched.
TEST_F(CheckErrors, AManifestThatCannotBeSavedEndsTheCheckWithTheSaveError) {
  std::filesystem::create_directories(data);
  test::write_file(data / "manifest.json", "an older manifest");
  std::filesystem::permissions(data, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  CommandResult result = ErrorText{""};
  {
    test::PermissionsBind bind;
    result = run();
  }
  std::filesystem::permissions(data, std::filesystem::perms::owner_all);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), platform::os_error_text(EACCES));
  EXPECT_EQ(test::read_file(data / "manifest.json"), "an older manifest");
  EXPECT_THAT(file_requests(), IsEmpty());
}

// b.pbo can be neither read nor hashed, giving os error 13; a.pbo was verified first, so the saved
// cache holds its one entry under the folded path "@cf/addons/a.pbo".
TEST_F(CheckErrors, AFileThatCannotBeOpenedEndsTheCheckAfterSavingTheCache) {
  test::write_file(build_file("@CF/addons/a.pbo"), "aaaa");
  test::write_file(build_file("@CF/addons/b.pbo"), "bbbb");
  std::filesystem::permissions(build_file("@CF/addons/b.pbo"), std::filesystem::perms::none);
  test::PermissionsBind bind;
  const auto result = run();
  ASSERT_FALSE(result.ok());
  EXPECT_THAT(result.error(), EndsWith("(os error 13)"));
  const auto cache = load_hash_cache(data / "hashes.json");
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_TRUE(cache.find("@cf/addons/a.pbo"));
}
#endif

// A manifest path longer than the system takes fails that file with the system's error. Counted in 16 bits,
// as Windows counts a name's bytes, this one is @CF/addons/a.pbo: a good file that it must not be taken for.
TEST_F(CheckErrors, AManifestPathLongerThanTheSystemTakesFailsThatFile) {
  test::write_file(build_file("@CF/addons/a.pbo"), "aaaa");
  test::write_file(build_file("@CF/addons/b.pbo"), "bbbb");
  const std::string wrapped = "@CF/addons/a.pbo";
  std::string longer = wrapped;
  // Adds "/" plus up to 200 'x' per step, the last step sized to land exactly on 16 + 32768 =
  // 32784 bytes: 32768 = 163 × 201 + 5, so the final step adds "/xxxx".
  while (longer.size() < wrapped.size() + 32768)
    longer += "/" + std::string(std::min<std::size_t>(200, wrapped.size() + 32768 - longer.size() - 1), 'x');
  // The entry's asset, size and hash are all right for "aaaa", so only the path can fail it.
  entries.push_back({{"path", longer}, {"asset", "a.pbo"}, {"size", 4}, {"sha256", test::sha256_hex("aaaa")}});
  const auto result = run();
  ASSERT_FALSE(result.ok()) << "verified as another file";
  EXPECT_THAT(result.error(), HasSubstr("(os error "));
  // The long path must not be cached as verified, and the real a.pbo it could be mistaken for
  // keeps its bytes.
  EXPECT_FALSE(load_hash_cache(data / "hashes.json").find(fold_case(longer)));
  EXPECT_EQ(test::read_file(build_file("@CF/addons/a.pbo")), "aaaa");
}

TEST_F(CheckErrors, ATargetFolderThatCannotBeMadeEndsTheCheck) {
  // A file standing where the addons folder must be, so making the target folder fails with the
  // system's error.
  test::write_file(game / "!KovaltOrska" / "@CF" / "addons", "a file where the folder should be");
  const auto result = run();
  ASSERT_FALSE(result.ok());
  EXPECT_THAT(result.error(), HasSubstr("(os error "));
}

}  // namespace
}  // namespace kovalt
