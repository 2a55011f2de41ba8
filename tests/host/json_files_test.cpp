#include "host/json_files.h"

#include "host/data_dir.h"
#include "host/document_limits.h"
#include "platform/os_error.h"
#include "support/read_only_rules.h"
#include "support/scoped_env.h"
#include "support/system_errors.h"
#include "support/temp_dir.h"
#include "support/user_settings.h"

#include <gtest/gtest.h>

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

#ifndef _WIN32  // the XDG rule; Windows always has its roaming application-data folder
TEST(DataDir, WithoutAnyUserFolderIsTheWorkingFolder) {
  test::ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
  test::ScopedEnv home("HOME", std::nullopt);
  EXPECT_EQ(data_dir(), std::filesystem::path("."));
}
#else
TEST(DataDir, WithoutTheRoamingFolderIsTheWorkingFolder) {
  test::TempDir dir;
  test::ScopedAppDataDir app_data(dir / "roaming");
  std::filesystem::remove(dir / "roaming");  // the system resolves only a folder that exists
  EXPECT_EQ(data_dir(), std::filesystem::path("."));
}
#endif

}  // namespace
}  // namespace kovalt
