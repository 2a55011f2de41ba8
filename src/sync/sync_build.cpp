#include "sync/sync_build.h"

#include "host/data_dir.h"
#include "host/document_limits.h"
#include "host/file_tests.h"
#include "host/json_files.h"
#include "host/messages.h"
#include "host/mods.h"
#include "host/steam.h"
#include "platform/utf8_path.h"
#include "sync/build_folder.h"
#include "sync/cleanup.h"
#include "sync/fetch_phase.h"
#include "sync/file_check.h"
#include "sync/manifest_fetch.h"
#include "sync/pretty_json_writer.h"
#include "sync/steam_login.h"
#include "sync/sync_messages.h"

namespace kovalt {

namespace {

constexpr const char* kUserAgent = "User-Agent: KovaltOrskaLauncher";

nlohmann::json refusal(std::uint32_t account) {
  return {{"deny", std::to_string(account)}, {"ok", false}, {"text", sync_messages::not_a_player}};
}

}  // namespace

CommandResult sync_build(platform::AppHandle& app, const std::string& dir, bool quick) {
  return run_build_check(app, load_server_config(), data_dir(), dir, quick);
}

CommandResult run_build_check(platform::AppHandle& app, const Config& config, const std::filesystem::path& data,
                              const std::string& dir, bool quick) {
  const auto game_dir = platform::path_from_utf8(dir);
  if (!is_file(game_dir / kGameExe)) return ErrorText{std::string(messages::no_game)};
  // Another user's launcher may check the same game folder with a data folder of its own: the build folder
  // is locked for the whole check too, where the player may lock it.
  auto build = open_build_folder(game_dir);
  if (auto* refused = std::get_if<ErrorText>(&build)) return *refused;
  const auto manifest_file = data / "manifest.json";
  const bool online = !config.manifest.empty();
  // Offline the cached copy is the manifest (null when missing or broken); online it is replaced by the
  // fetched one before any use.
  JsonDocument manifest =
      online ? JsonDocument()
             : JsonDocument::read_file(manifest_file, document_limits::kBuildDocument).value_or(JsonDocument());

  std::vector<std::string> headers{kUserAgent};
  std::uint32_t account = 0;
  if (online) {
    auto login = wait_for_steam_login(app);
    if (auto* error = std::get_if<ErrorText>(&login)) return *error;
    account = std::get<std::uint32_t>(login);
    headers.push_back("X-Steam-Id: " + std::to_string(account));
  }
  std::string client_error;
  const auto client = HttpClient::create(headers, client_error);
  if (!client) return ErrorText{client_error};

  std::string files_url;  // offline: nothing can be fetched
  if (online) {
    auto fetched = fetch_manifest(*client, config.manifest, account);
    if (auto* error = std::get_if<ErrorText>(&fetched)) return *error;
    if (std::holds_alternative<ManifestRefused>(fetched)) return refusal(account);
    manifest = std::move(std::get<JsonDocument>(fetched));
    // The storage mostly serves the manifest saved last time: the file is written only when it changes.
    const auto unchanged = file_holds_pretty_json(manifest_file, manifest.root());
    if (!unchanged) return ErrorText{with_argument(sync_messages::lock_place_taken, platform::utf8_of(manifest_file))};
    if (!*unchanged)
      if (auto error = save_text_atomic(manifest_file, pretty_json_text(manifest.root()))) return ErrorText{*error};
    files_url = base_url(config.manifest);
  }

  auto check =
      start_file_phase(app, game_dir, std::move(std::get<BuildFolder>(build)), data, config.mods, std::move(manifest));
  FileCheckOutcome found;
  if (auto error = check_files(check, quick, found)) return *error;
  if (!found.to_fetch.empty())
    if (auto error = fetch_files(check, *client, files_url, found.to_fetch)) return *error;
  return finish_check(check, found.missing);
}

}  // namespace kovalt
