// A player's machine and the build storage for build-check tests: a home folder with Steam's registry, the
// launcher's data folder, a Steam library holding the game folder and a Workshop folder, and a folder that
// a real nginx serves as the build storage.
#pragma once

#include "host/command_result.h"
#include "host/server_config.h"
#include "platform/utf8_path.h"
#include "platform/web_shell.h"
#include "support/nginx_server.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/test_window_thread.h"
#include "support/user_settings.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kovalt::test {

std::string sha256_hex(const std::string& bytes);
// Reproducible bytes that differ with the seed.
std::string pattern_bytes(std::size_t size, unsigned seed);

// Records every event and lets a test act on each one as it is sent (to raise a stop mid-check).
class EventApp : public platform::AppHandle {
 public:
  void minimize_main_window() override {}
  bool request_exit(int) override { return true; }
  void emit(const std::string& event, const nlohmann::json& payload) override;
  void run_on_window_thread(std::function<void()> fn) override { window_.run(std::move(fn)); }

  std::vector<nlohmann::json> events();  // payloads of the "sync" events
  void clear();
  std::function<void(const nlohmann::json&)> on_event;

 private:
  std::mutex mutex_;
  std::vector<nlohmann::json> events_;
  TestWindowThread window_;
};

class BuildFixture : public ::testing::Test {
 protected:
  BuildFixture();

  // Steam's registry with this ActiveUser value and, when given, the Steam folder.
  void login(std::uint32_t active_user, const std::string& steam_path = "");
  // A build file: stored under the storage folder as `asset` (default: its file name) and listed in the
  // manifest with its true size and hash unless given.
  void add_file(const std::string& path, const std::string& bytes, const std::string& asset = "");
  // Writes the manifest document (the listed files, or the given document) into the storage folder.
  void publish(const nlohmann::json& document = nullptr);
  Config config() const;
  CommandResult run(bool quick = false);

  std::filesystem::path build_file(const std::string& path) const {
    return game / "!KovaltOrska" / platform::path_from_utf8(path);
  }
  std::filesystem::path stored(const std::string& asset) const { return storage / folder / asset; }
  // The file requests the storage saw (manifest requests left out), as the nginx fixture writes them.
  std::vector<std::string> file_requests() const;
  std::string error_log() const;

  TempDir root;
  ScopedEnv home{"HOME", (root / "home").string()};
  ScopedAppDataDir data_home{root / "data"};
  TestRegistry registry{root / "home"};
  std::filesystem::path data = root / "data" / "com.kovaltorska.launcher";
  std::filesystem::path library = root / "lib" / "steamapps";
  std::filesystem::path game = library / "common" / "DayZ";
  std::filesystem::path workshop = library / "workshop" / "content" / "221100";
  std::filesystem::path storage = root / "storage";
  std::string folder = "build";  // storage folder of the manifest: "slow" is rate-limited, "norange" ignores Range
  std::vector<ModRef> mods;
  nlohmann::json entries = nlohmann::json::array();
  std::string manifest_url;  // empty: offline
  std::string game_as_given;  // the game folder as the page gives it; empty: the path of `game`
  EventApp app;
  std::unique_ptr<NginxServer> nginx;
};

}  // namespace kovalt::test
