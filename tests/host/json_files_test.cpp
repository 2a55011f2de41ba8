#include "host/json_files.h"

#include "host/data_dir.h"
#include "host/document_limits.h"
#include "platform/app_data_dir.h"
#include "platform/os_error.h"
#include "support/read_only_rules.h"
#include "support/scoped_env.h"
#include "support/system_errors.h"
#include "support/temp_dir.h"
#include "support/user_settings.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include "support/account_without_entry.h"

#include <pwd.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace kovalt {
namespace {

using nlohmann::json;

// The names in the folder, sorted.
std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ReadJsonFile, ReadsStrictDocumentsAndNullOtherwise) {
  struct Case {
    const char* what;
    std::optional<std::string> bytes;
    json expected;
  };
  const Case cases[] = {
      {"missing", std::nullopt, nullptr},
      {"empty", "", nullptr},
      {"trailing comma", R"({"a": 1,})", nullptr},
      {"byte-order mark", "\xEF\xBB\xBF{}", nullptr},
      {"comment", "[1] // x", nullptr},
      {"second value", "1 2", nullptr},
      {"invalid UTF-8", "\"\xC3\x28\"", nullptr},
      {"array", "[1, \"б\"]\n", json::array({1, "б"})},
      {"null", "null", nullptr},
      {"number", " 5 ", 5},
      {"object, last repeated key wins", R"({"a": 1, "a": 2})", json{{"a", 2}}},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    if (c.bytes) test::write_file(dir / "f.json", *c.bytes);
    EXPECT_EQ(read_json_file(dir / "f.json", document_limits::kSmallDocument), c.expected) << c.what;
  }
}

TEST(SaveJsonAtomic, WritesThePrettyFormWithoutFinalLineFeed) {
  struct Case {
    json value;
    std::string text;
  };
  const Case cases[] = {
      {json::object(), "{}"},
      {json{{"a", 1}}, "{\n  \"a\": 1\n}"},
      {json{{"opt", {{"x", json::array()}}}, {"day", {1.5, "т\"\n"}}},
       "{\n  \"day\": [\n    1.5,\n    \"т\\\"\\n\"\n  ],\n  \"opt\": {\n    \"x\": []\n  }\n}"},
      {nullptr, "null"},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    EXPECT_EQ(save_json_atomic(dir / "settings.json", c.value), std::nullopt);
    EXPECT_EQ(test::read_file(dir / "settings.json"), c.text);
    EXPECT_EQ(read_json_file(dir / "settings.json", document_limits::kSmallDocument), c.value);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"settings.json"}) << "no temporary sibling stays behind";
  }
}

TEST(SaveJsonAtomic, ReplacesAnExistingFileWithOrWithoutExtension) {
  test::TempDir dir;
  test::write_file(dir / "hashes.json", "old");
  EXPECT_EQ(save_json_atomic(dir / "hashes.json", json{{"k", true}}), std::nullopt);
  EXPECT_EQ(read_json_file(dir / "hashes.json", document_limits::kBuildDocument), json({{"k", true}}));
  EXPECT_EQ(save_json_atomic(dir / "noext", 1), std::nullopt);
  EXPECT_EQ(read_json_file(dir / "noext", document_limits::kSmallDocument), json(1));
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"hashes.json", "noext"}));
}

TEST(SaveJsonAtomic, FailedMoveKeepsTheTargetAndLeavesNoTemporary) {
  test::TempDir dir;
  // A folder in the target's place cannot be replaced by a file.
  std::filesystem::create_directories(dir / "settings.json" / "inside");
  EXPECT_EQ(save_json_atomic(dir / "settings.json", json{{"a", 1}}),
            platform::os_error_text(test::system_errors::kFolderInTheWay));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "settings.json" / "inside"));
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"settings.json"});
}

// Two launchers on one data folder save their settings at the same moments and read them back: every read
// finds one whole document, and every save succeeds unless the other launcher's read held the file for all
// of it (Windows lets no file that another program holds be replaced; a loaded machine can hold it for long).
TEST(SaveJsonAtomic, TwoWritersOfOneFileNeverSpoilEachOthersSave) {
  test::TempDir dir;
  const auto file = dir / "settings.json";
  const json documents[] = {{{"writer", std::string(4000, 'a')}}, {{"writer", std::string(9000, 'b')}}};
  std::vector<std::string> failures[2];
  int torn[2] = {0, 0}, saved[2] = {0, 0};
  // Counts each writer's reads begun and ended: odd while it reads.
  std::atomic<unsigned> read_steps[2] = {0, 0};
  std::vector<std::thread> writers;
  for (int w = 0; w < 2; ++w)
    writers.emplace_back([&, w] {
      auto& others_reads = read_steps[1 - w];
      for (int i = 0; i < 200; ++i) {
        const unsigned before = others_reads;
        if (auto error = save_json_atomic(file, documents[w])) {
          if (before % 2 == 0 || others_reads != before) failures[w].push_back(*error);
        } else {
          ++saved[w];
        }
        ++read_steps[w];
        const json seen = read_json_file(file, document_limits::kSmallDocument);
        ++read_steps[w];
        if (seen != documents[0] && seen != documents[1]) ++torn[w];
      }
    });
  for (auto& writer : writers) writer.join();
  EXPECT_EQ(torn[0] + torn[1], 0);
  EXPECT_TRUE(failures[0].empty() && failures[1].empty()) << (failures[0].empty() ? failures[1] : failures[0]).front();
  EXPECT_TRUE(saved[0] > 0 && saved[1] > 0);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"settings.json"});
}

// Saves that never finished (the launcher was ended during them) leave temporaries; the next successful
// save of the same target removes those that nobody has written for an hour, and nothing else.
TEST(SaveJsonAtomic, ASaveRemovesItsTargetsAbandonedTemporaries) {
  test::TempDir dir;
  const auto written_ago = [&](const char* name, std::chrono::minutes age) {
    test::write_file(dir / name, "left");
    std::filesystem::last_write_time(dir / name, std::filesystem::file_time_type::clock::now() - age);
  };
  for (const char* name : {"settings.0123456789abcdef.tmp", "settings.fedcba9876543210.tmp", "settings.tmp"})
    written_ago(name, std::chrono::minutes(61));
  written_ago("settings.00000000000000aa.tmp", std::chrono::minutes(1));  // a save that may still run
  for (const char* name : {"hashes.0123456789abcdef.tmp", "settings.json.tmp", "settings.0123.tmp", "notes.txt"})
    written_ago(name, std::chrono::minutes(61));  // another target's, or no temporary at all

  EXPECT_EQ(save_json_atomic(dir / "settings.json", json{{"a", 1}}), std::nullopt);
  EXPECT_EQ(names_in(dir.path()),
            (std::vector<std::string>{"hashes.0123456789abcdef.tmp", "notes.txt", "settings.00000000000000aa.tmp",
                                      "settings.0123.tmp", "settings.json", "settings.json.tmp"}));
}

#ifndef _WIN32  // POSIX permission bits: Windows folders have none to take away
TEST(SaveJsonAtomic, ReadOnlyFolderReportsTheSystemErrorAndKeepsTheOldFile) {
  test::TempDir dir;
  test::write_file(dir / "data" / "settings.json", "{\"old\": 1}");
  std::filesystem::permissions(dir / "data", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  test::PermissionsBind permissions;
  EXPECT_EQ(save_json_atomic(dir / "data" / "settings.json", json{{"new", 1}}), "Permission denied (os error 13)");
  EXPECT_EQ(test::read_file(dir / "data" / "settings.json"), "{\"old\": 1}");
}
#endif

TEST(SaveJsonAtomic, InvalidUtf8TextIsTheSerialiserError) {
  test::TempDir dir;
  const auto error = save_json_atomic(dir / "x.json", json("\xFF"));
  ASSERT_TRUE(error);
  EXPECT_NE(error->find("invalid UTF-8"), std::string::npos) << *error;
  EXPECT_FALSE(std::filesystem::exists(dir / "x.json"));
}

TEST(DataDir, CreatesTheLauncherFolderUnderTheUserDataFolder) {
  test::TempDir dir;
  test::ScopedAppDataDir app_data(dir / "share");
  EXPECT_EQ(data_dir(), dir / "share" / "com.kovaltorska.launcher");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "share" / "com.kovaltorska.launcher"));
}

TEST(DataDir, FolderBlockedByAFileIsStillReturnedAndSavesThenFail) {
  test::TempDir dir;
  test::ScopedAppDataDir app_data(dir / "share");
  test::write_file(dir / "share" / "com.kovaltorska.launcher", "in the way");
  const auto folder = data_dir();
  EXPECT_EQ(folder, dir / "share" / "com.kovaltorska.launcher");
  EXPECT_EQ(save_json_atomic(folder / "settings.json", 1), platform::os_error_text(test::system_errors::kFileOnTheWay));
}

// Values of HOME that name no folder of their own.
const std::vector<std::optional<std::string>> kHomesOfNoFolder = {"", "relative/home", std::nullopt};

// While it lives, the system names no data folder for the account. Linux: no XDG folder, a HOME that
// names none (`home`) and an account without an entry in the account database; Windows: the roaming
// folder is gone (the system's look-up resolves only a folder that exists).
class NoDataFolder {
 public:
  explicit NoDataFolder(const std::optional<std::string>& home = "") : home_("HOME", home) {
#ifdef _WIN32
    std::filesystem::remove(dir_ / "roaming");
#endif
  }

 private:
  test::ScopedEnv home_;
#ifdef _WIN32
  test::TempDir dir_;
  test::ScopedAppDataDir app_data_{dir_ / "roaming"};
#else
  test::ScopedEnv xdg_{"XDG_DATA_HOME", std::nullopt};
  test::AccountWithoutEntry account_;
#endif
};

// The working folder is no place for the player's files: there is no data folder then.
TEST(DataDir, IsNoneWhereTheSystemNamesNone) {
  for (const auto& home : kHomesOfNoFolder) {
    const NoDataFolder none(home);
    EXPECT_EQ(find_data_dir(), std::nullopt) << home.value_or("HOME unset");
  }
}

TEST(DataDir, StaysWhereItWasFoundWhenTheSystemNamesNoneLater) {
  test::TempDir dir;
  test::ScopedAppDataDir app_data(dir / "share");
  const auto found = data_dir();
  const NoDataFolder none;
  EXPECT_EQ(data_dir(), found);
}

#ifndef _WIN32  // the XDG rule, with the account database behind HOME
// A HOME that names no folder of its own (empty, relative or unset) is the account's home folder.
TEST(DataDir, WithoutAnAbsoluteHomeIsBelowTheAccountsHomeFolder) {
  test::ScopedEnv no_xdg("XDG_DATA_HOME", std::nullopt);
  const passwd* account = getpwuid(geteuid());
  ASSERT_TRUE(account && account->pw_dir);
  const auto expected = std::filesystem::path(account->pw_dir) / ".local" / "share";
  for (const auto& home : kHomesOfNoFolder) {
    test::ScopedEnv variable("HOME", home);
    EXPECT_EQ(platform::user_app_data_dir(), expected) << home.value_or("HOME unset");
    EXPECT_EQ(platform::app_data_dir_from_environment(), expected) << home.value_or("HOME unset");
  }
}
#endif

}  // namespace
}  // namespace kovalt
