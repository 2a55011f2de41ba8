/*
 * Gives sync tests a fixture that serves a build from a local nginx server and runs the build
 * check against it. add_file stores each asset in the served folder and records its manifest entry
 * with size and SHA-256. publish writes the manifest, and run publishes one first if none exists,
 * then checks the build with the fixture's data folder and game path. EventApp collects the sync
 * events that the check emits.
 */
#include "build_fixture.h"

#include "host/data_dir.h"
#include "sync/sync_build.h"

#include <openssl/evp.h>

#include <fstream>
#include <random>

namespace kovalt::test {

std::string sha256_hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  // Each digest byte becomes two lowercase hex digits, high nibble first: the byte 0x3f gives
  // "3f".
  for (unsigned int i = 0; i < length; ++i) text += {kHex[digest[i] >> 4], kHex[digest[i] & 15]};
  return text;
}

// The same size and seed always give the same bytes, so expected content can be rebuilt from them.
std::string pattern_bytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (auto& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

void EventApp::emit(const std::string& event, const nlohmann::json& payload) {
  // Events other than "sync" are dropped.
  if (event != "sync") return;
  {
    std::lock_guard lock(mutex_);
    events_.push_back(payload);
  }
  // The callback runs outside the lock, so it may call events or clear without deadlocking.
  if (on_event) on_event(payload);
}

void EventApp::clear() {
  std::lock_guard lock(mutex_);
  events_.clear();
}

std::vector<nlohmann::json> EventApp::events() {
  std::lock_guard lock(mutex_);
  return events_;
}

BuildFixture::BuildFixture() {
  std::filesystem::create_directories(root / "home");
  write_file(game / "DayZ_x64.exe", "game");
  std::filesystem::create_directories(storage);
  // Players whose accounts the storage refuses: 666 (403) and 401 (401).
  nginx = std::make_unique<NginxServer>(storage,
                                        "location /build/ { if ($http_x_steam_id = \"666\") { return 403; }\n"
                                        "  if ($http_x_steam_id = \"401\") { return 401; } }\n"
                                        "location /slow/ { limit_rate 4m; }\n"
                                        "location /norange/ { max_ranges 0; }\n");
  // The manifest is served under /build/, the location that refuses players 666 and 401.
  manifest_url = nginx->url("/build/manifest.json");
  // Starts logged in as player 12345, whom the storage accepts.
  login(12345);
}

void BuildFixture::login(std::uint32_t active_user, const std::string& steam_path) {
  registry.set_dword(platform::RegistryHive::current_user, "Software\\Valve\\Steam\\ActiveProcess", "ActiveUser",
                     active_user);
  if (!steam_path.empty())
    registry.set_string(platform::RegistryHive::current_user, "Software\\Valve\\Steam", "SteamPath", steam_path);
}

void BuildFixture::add_file(const std::string& path, const std::string& bytes, const std::string& asset) {
  // An empty asset name takes the file name of the path: "addons/a.pbo" is stored as a.pbo.
  const std::string name = asset.empty() ? std::filesystem::path(path).filename().string() : asset;
  write_file(stored(name), bytes);
  entries.push_back({{"path", path}, {"asset", name}, {"size", bytes.size()}, {"sha256", sha256_hex(bytes)}});
}

void BuildFixture::publish(const nlohmann::json& document) {
  // A null document publishes the entries gathered so far under "files"; any other document is
  // written unchanged.
  write_file(stored("manifest.json"), (document.is_null() ? nlohmann::json{{"files", entries}} : document).dump());
}

Config BuildFixture::config() const {
  Config config;
  config.manifest = manifest_url;
  config.mods = mods;
  return config;
}

CommandResult BuildFixture::run(bool quick) {
  // Only a missing manifest is published here; a manifest the test published itself is kept.
  if (!std::filesystem::exists(stored("manifest.json"))) publish();
  return run_build_check(app, config(), data_dir(), game_as_given.empty() ? platform::utf8_of(game) : game_as_given,
                         quick);
}

std::vector<std::string> BuildFixture::file_requests() const {
  std::vector<std::string> files;
  for (const auto& line : nginx->requests())
    if (line.find("manifest.json") == std::string::npos) files.push_back(line);
  return files;
}

std::string BuildFixture::error_log() const {
  // A missing log reads as empty text.
  std::ifstream in(data / "error.log");
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace kovalt::test
