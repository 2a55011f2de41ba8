/*
 * Tests a folder for the game by looking for kGameExe inside it. The search tries the install
 * location in a registry uninstall entry first, then the Steam folder and each library that
 * libraryfolders.vdf lists. Library paths come from every line that starts with the quoted key
 * "path": quotes are stripped, doubled backslashes halved, and duplicates dropped by comparing
 * path components. Folders go back to the page as text, or null when none holds the game.
 */
#include "host/game_folder.h"

#include "host/document_limits.h"
#include "host/file_tests.h"
#include "host/messages.h"
#include "host/steam.h"
#include "host/unicode_text.h"
#include "platform/folder_dialog.h"
#include "platform/registry.h"
#include "platform/utf8_path.h"
#include "platform/whole_file.h"

#include <algorithm>
#include <vector>

namespace kovalt {

namespace {

using std::filesystem::path;

bool holds_game(const path& folder) { return is_file(folder / kGameExe); }

// Paths are the same when their components are: doubled separators, "." parts and a trailing separator
// make no difference, letter case does.
std::vector<path> components(const path& p) {
  // For example, "D:\Games\\Steam\." and "D:\Games\Steam\" both give {"D:\", "Games", "Steam"}:
  // the empty element of a trailing separator and "." parts are dropped.
  std::vector<path> parts{p.root_path()};
  for (const auto& part : p.relative_path())
    if (!part.empty() && part != ".") parts.push_back(part);
  return parts;
}

std::string text_without_doubled_backslashes(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    // Only the second backslash of a pair is skipped, so two backslashes become one and three
    // become two.
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') ++i;
  }
  return out;
}

// The library path of one line of libraryfolders.vdf, when the line is a "path" entry.
std::optional<std::string> library_on_line(std::string_view line) {
  constexpr std::string_view kPathKey = "\"path\"";
  line = trim_white_space(line);
  // The key must open the trimmed line and match in case; a "path" text later in a line is not
  // taken.
  if (!line.starts_with(kPathKey)) return std::nullopt;
  std::string_view value = trim_white_space(line.substr(kPathKey.size()));
  while (value.starts_with('"')) value.remove_prefix(1);
  while (value.ends_with('"')) value.remove_suffix(1);
  return text_without_doubled_backslashes(value);
}

// The Steam folder, then every library that libraryfolders.vdf names, each once. The file is read line by
// line rather than parsed, so a "path" line counts wherever it stands.
std::vector<path> steam_libraries(const path& steam) {
  std::vector<path> libraries{steam};
  const auto text =
      platform::read_whole_file(steam / "steamapps" / "libraryfolders.vdf", document_limits::kSmallDocument);
  // When the file cannot be read, is over the size limit, or is text that valid_utf8 would change,
  // only the Steam folder itself is searched.
  if (!text || valid_utf8(*text) != *text) return libraries;
  std::string_view rest = *text;
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    // A last line without a newline is still read, and the loop then ends on the empty rest.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    // Lines ending in CRLF lose the carriage return, so it never ends up in a path.
    if (line.ends_with('\r')) line.remove_suffix(1);
    const auto library = library_on_line(line);
    if (!library) continue;
    const path candidate = platform::path_from_utf8(*library);
    const bool listed = std::any_of(libraries.begin(), libraries.end(),
                                    [&](const path& known) { return components(known) == components(candidate); });
    if (!listed) libraries.push_back(candidate);
  }
  return libraries;
}

}  // namespace

CommandResult game_ok(const std::string& dir) { return nlohmann::json(holds_game(platform::path_from_utf8(dir))); }

CommandResult find_dayz() {
  const auto installed = platform::registry_string(
      platform::RegistryHive::local_machine,
      "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Steam App 221100", "InstallLocation");
  if (installed && holds_game(platform::path_from_utf8(*installed))) return nlohmann::json(*installed);
  const auto steam = steam_dir();
  // Without a Steam folder there is nowhere left to look, and the answer is null.
  if (!steam) return nlohmann::json(nullptr);
  for (const auto& library : steam_libraries(*steam)) {
    const path folder = library / "steamapps" / "common" / "DayZ";
    // The libraries are tried in order, Steam's own folder first, and the first that holds the
    // game wins.
    if (holds_game(folder)) return nlohmann::json(valid_utf8(platform::utf8_of(folder)));
  }
  return nlohmann::json(nullptr);
}

CommandResult pick_dir(platform::AppHandle& app) {
  const auto chosen = platform::choose_folder(app, std::string(messages::game_folder_title));
  // When the dialog gives back no folder, the answer is null rather than an error.
  if (!chosen) return nlohmann::json(nullptr);
  return nlohmann::json(valid_utf8(platform::utf8_of(*chosen)));
}

}  // namespace kovalt
