#include "host/get_config.h"
#include "host/settings.h"

#include "context/identity.h"
#include "deployment.h"
#include "host/document_limits.h"
#include "support/bounded_call.h"
#include "support/large_files.h"
#include "support/non_files.h"
#include "support/read_only_rules.h"
#include "support/temp_dir.h"
#include "support/user_settings.h"
#include "support/wine.h"

#include <gtest/gtest.h>

namespace kovalt {
namespace {

using nlohmann::json;

class SettingsTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  test::ScopedAppDataDir app_data{dir / "share"};
  std::filesystem::path data = dir / "share" / "com.kovaltorska.launcher";
};

TEST_F(SettingsTest, LoadsNullUntilSomethingReadableIsStored) {
  EXPECT_EQ(load_settings().value(), nullptr);
  for (const char* broken : {"\xEF\xBB\xBF{}", "{\"opt\": }", ""}) {
    test::write_file(data / "settings.json", broken);
    EXPECT_EQ(load_settings().value(), nullptr) << broken;
  }
}

// What stands at the settings' place and is no file is never read (a pipe would hold the page's start up for
// good); a save puts the file in its place (where the system can replace it: wine cannot).
TEST_F(SettingsTest, WhatIsNoFileInTheSettingsPlaceReadsAsNothingAndASaveReplacesIt) {
  std::filesystem::create_directories(data);
  for (const auto kind : test::kNonFiles) {
    SCOPED_TRACE(test::name_of(kind));
    test::make_non_file(kind, data / "settings.json");
    const auto loaded = test::call_within<CommandResult>(std::chrono::seconds(60), [] { return load_settings(); });
    EXPECT_EQ(loaded.value(), nullptr);
    const auto saved = save_settings(json{{"opt", 1}});
    if (test::running_under_wine()) {
      EXPECT_FALSE(saved.ok());
    } else {
      ASSERT_TRUE(saved.ok()) << saved.error();
      EXPECT_EQ(load_settings().value(), json({{"opt", 1}}));
    }
    test::remove_place(data / "settings.json");
  }
}

TEST_F(SettingsTest, SavesSortedPrettyJsonAndLoadsItBack) {
  const json saved{{"opt", {{"vol", 0.5}}}, {"day", json::array({1, 2})}};
  EXPECT_EQ(save_settings(saved).value(), nullptr);
  EXPECT_EQ(test::read_file(data / "settings.json"),
            "{\n  \"day\": [\n    1,\n    2\n  ],\n  \"opt\": {\n    \"vol\": 0.5\n  }\n}");
  EXPECT_EQ(load_settings().value(), saved);

  EXPECT_EQ(save_settings(nullptr).value(), nullptr);
  EXPECT_EQ(test::read_file(data / "settings.json"), "null");
  EXPECT_EQ(load_settings().value(), nullptr);
}

#ifndef _WIN32  // POSIX permission bits: Windows folders have none to take away
TEST_F(SettingsTest, ReadOnlyDataFolderKeepsTheOldSettings) {
  ASSERT_TRUE(save_settings(json{{"old", true}}).ok());
  std::filesystem::permissions(data, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  test::PermissionsBind permissions;
  const auto result = save_settings(json{{"new", true}});
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "Permission denied (os error 13)");
  EXPECT_EQ(load_settings().value(), json({{"old", true}}));
}
#endif

TEST_F(SettingsTest, ConfigSummaryOfTheBuiltInConfiguration) {
  const json expected{
      {"discord", true},
      {"host", deployment::server_host},
      {"mods", {"@CF", "@VPPAdminTools", "@KovaltOrska"}},
      {"name", "KOVALT ORSKA"},
      {"news", ""},
      {"port", 2302},
      {"restarts", {"00:00", "04:00", "08:00", "12:00", "16:00", "20:00"}},
      {"site", true},
      {"tz", 3.0},
      {"version", identity::version},
  };
  EXPECT_EQ(get_config().value(), expected);
  EXPECT_TRUE(get_config().value()["tz"].is_number_float());
  // The reply lists the members sorted by name; the links themselves and the query port stay out.
  EXPECT_TRUE(get_config().value().dump().starts_with("{\"discord\":true,\"host\":"));
}

TEST_F(SettingsTest, ConfigSummaryAddsTheCachedManifestsMods) {
  test::write_file(data / "manifest.json",
                   R"({"files": [{"path": "@Extra/a"}, {"path": "@cf/b"}, {"path": "notes.txt"}]})");
  EXPECT_EQ(get_config().value()["mods"], json({"@CF", "@VPPAdminTools", "@KovaltOrska", "@Extra"}));
}

// Files far larger than any real one read as broken ones do, refused by their length before they are read.
TEST_F(SettingsTest, DocumentsOverTheirLimitReadAsBrokenWithoutBeingRead) {
  test::make_sparse_file(data / "settings.json", document_limits::kSmallDocument + 1);
  test::make_sparse_file(data / "manifest.json", document_limits::kBuildDocument + 1);
  json settings, mods;
  const auto read = test::bytes_read_during([&] {
    settings = load_settings().value();
    mods = get_config().value()["mods"];
  });
  EXPECT_EQ(settings, nullptr);
  EXPECT_EQ(mods, json({"@CF", "@VPPAdminTools", "@KovaltOrska"}));
  EXPECT_LT(read, 1u << 20);
}

}  // namespace
}  // namespace kovalt
