// The texts the page is shown when a build check cannot go on, and its status texts.
#pragma once

#include <string_view>

namespace kovalt::sync_messages {

inline constexpr std::string_view already_running = "Проверка уже идёт";
inline constexpr std::string_view no_steam_login = "Войдите в Steam, без него сборку не скачать";
inline constexpr std::string_view no_storage_connection = "Нет связи с хранилищем сборки, попробуйте позже";
inline constexpr std::string_view stopped = "Проверка остановлена";
inline constexpr std::string_view no_storage = "Хранилище сборки не указано";
inline constexpr std::string_view storage_refused_file = "Хранилище сборки не отдаёт файл, попробуйте позже";
inline constexpr std::string_view connection_broke = "Связь оборвалась, докачаю при следующей проверке";
inline constexpr std::string_view arrived_incomplete = "{} пришёл не целиком, жмите ещё раз";  // {}: the asset
inline constexpr std::string_view arrived_corrupt = "{} пришёл битым, жмите ещё раз";         // {}: the asset
inline constexpr std::string_view not_a_player = "Вас нет в списке игроков";
inline constexpr std::string_view lock_place_taken = "Лаунчеру мешает {}, уберите это и жмите ещё раз";  // {}: a path
// {}: the build folder's path.
inline constexpr std::string_view foreign_build_link =
    "{} — ссылка другой учётной записи. Уберите её или поставьте свою и жмите ещё раз";
// {}: a path and, in parentheses, the system's reason.
inline constexpr std::string_view build_not_writable = "Сборку не изменить: нет доступа к {}";
inline constexpr std::string_view folder_not_walked = "Не удалось просмотреть папку {}";
inline constexpr std::string_view stray_not_removed = "Не удалось удалить лишний файл {}";

inline constexpr std::string_view waiting_for_steam = "Жду вход в Steam";
inline constexpr std::string_view checking_files = "Проверяю файлы";
inline constexpr std::string_view downloading = "Качаю {}";             // {}: the mod without its "@"
inline constexpr std::string_view taking_from_workshop = "Беру {} из мастерской";

}  // namespace kovalt::sync_messages
