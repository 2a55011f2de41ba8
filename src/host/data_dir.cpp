/*
 * Names the data folder as the system's per-user app data folder plus the app identifier, tries to
 * create it on every lookup, and records each folder found under a mutex. data_dir falls back to
 * that record when the system names no folder.
 */
#include "host/data_dir.h"

#include "context/identity.h"
#include "platform/app_data_dir.h"
#include "platform/file_entries.h"

#include <mutex>
#include <stdexcept>

namespace kovalt {

namespace {

std::mutex last_found_lock;
std::optional<std::filesystem::path> last_found;

}  // namespace

std::optional<std::filesystem::path> find_data_dir() {
  const auto base = platform::user_app_data_dir();
  if (!base) return std::nullopt;
  const auto dir = *base / identity::app_identifier;
  static_cast<void>(platform::create_folders(dir));  // a failure shows when a file in it is written
  const std::lock_guard lock(last_found_lock);
  last_found = dir;
  return dir;
}

std::filesystem::path data_dir() {
  if (auto dir = find_data_dir()) return *dir;
  const std::lock_guard lock(last_found_lock);
  if (!last_found) throw std::runtime_error("the system names no data folder for this account");
  return *last_found;
}

}  // namespace kovalt
