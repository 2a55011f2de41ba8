// The texts the player is shown by the host's own commands, each written once, and how a text's "{}" is
// filled.
#pragma once

#include <string>
#include <string_view>

namespace kovalt {

namespace messages {

inline constexpr std::string_view no_game = "Не нашёл DayZ, укажите папку игры в настройках";
inline constexpr std::string_view game_running = "DayZ уже запущена";
inline constexpr std::string_view steam_not_running = "Steam не запущен, открываю его. Когда войдёт, жмите ещё раз";
inline constexpr std::string_view mod_missing = "Нет мода {}, проверьте сборку";  // {}: the mod's folder name
inline constexpr std::string_view game_not_started = "Игра не запустилась: {}";   // {}: the system's error text
inline constexpr std::string_view bad_player_name = "В имени игрока недопустимые символы, исправьте его в настройках";
inline constexpr std::string_view nothing_to_copy = "Нечего копировать";
inline constexpr std::string_view no_link = "Ссылки пока нет";
inline constexpr std::string_view game_folder_title = "Папка DayZ";  // of the folder picker

}  // namespace messages

// The message with its "{}" replaced by the argument.
std::string with_argument(std::string_view message, std::string_view argument);

}  // namespace kovalt
