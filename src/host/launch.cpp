#include "host/launch.h"

#include "host/data_dir.h"
#include "host/document_limits.h"
#include "host/file_tests.h"
#include "host/json_files.h"
#include "host/messages.h"
#include "host/mods.h"
#include "host/server_config.h"
#include "host/steam.h"
#include "host/unicode_text.h"
#include "platform/file_stream.h"
#include "platform/process_start.h"
#include "platform/utf8_path.h"

#include <variant>
#include <vector>

namespace kovalt {

namespace {

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text.append(separator);
    text.append(parts[i]);
  }
  return text;
}

// The mod folders in load order, or the error naming the first mod whose folder lacks its addons.
std::variant<std::vector<std::string>, ErrorText> mod_folders(const std::filesystem::path& game, const Config& config) {
  const auto manifest = read_json_file(data_dir() / "manifest.json", document_limits::kBuildDocument);
  std::vector<std::string> folders;
  for (const auto& mod : effective_mods(config.mods, manifest)) {
    const auto folder = mod_dir(game, mod);
    if (!is_folder(folder / kAddonsFolder)) return ErrorText{with_argument(messages::mod_missing, mod.dir)};
    folders.push_back(valid_utf8(platform::utf8_of(folder)));
  }
  return folders;
}

// Overwrites last_launch.txt in place; a failure is no concern of the game's start. A link in its place is
// refused rather than followed, so that no other file is written.
void write_last_launch(const std::string& command_line) {
  platform::FileStream out;
  if (out.open(data_dir() / "last_launch.txt", platform::FileStream::Mode::create_truncate))
    static_cast<void>(out.write({reinterpret_cast<const unsigned char*>(command_line.data()), command_line.size()}));
}

}  // namespace

CommandResult launch(const std::string& dir, const std::string& name) {
  const Config config = load_server_config();
  const auto game = platform::path_from_utf8(dir);
  if (!is_file(game / kGameExe)) return ErrorText{std::string(messages::no_game)};
  // A control character has no place in a name; a NUL would end the game's command line there.
  const auto player = trim_white_space(name);
  if (has_control_character(player)) return ErrorText{std::string(messages::bad_player_name)};
  if (is_process_running(kGameExe)) return ErrorText{std::string(messages::game_running)};
  if (!is_process_running(kSteamExe)) {
    start_steam_client();
    return ErrorText{std::string(messages::steam_not_running)};
  }
  auto folders = mod_folders(game, config);
  if (auto* missing = std::get_if<ErrorText>(&folders)) return *missing;

  std::filesystem::path program = game / kGameStarterExe;
  std::vector<std::string> args;
  if (is_file(program)) {
    args = {"0", "1", "1", "-exe", std::string(kGameExe)};
  } else {
    program = game / kGameExe;
  }
  if (!player.empty()) args.push_back("-name=" + std::string(player));
  if (const auto& paths = std::get<std::vector<std::string>>(folders); !paths.empty())
    args.push_back("-mod=" + joined(paths, ";"));
  args.push_back("-connect=" + config.host + ":" + std::to_string(config.port) + ":" + std::to_string(config.query));

  // Each argument reaches the game whole; nothing in a name or folder can add arguments of its own.
  const std::optional<std::filesystem::path> working_dir = dir.empty() ? std::nullopt : std::optional(game);
  if (auto started = platform::start_detached(program, args, working_dir); !started)
    return ErrorText{with_argument(messages::game_not_started, started.error())};

  const std::string command_line = valid_utf8(platform::utf8_of(program)) + " " + joined(args, " ");
  write_last_launch(command_line);
  return nlohmann::json(command_line);
}

}  // namespace kovalt
