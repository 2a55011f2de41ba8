#include "host/data_dir.h"

#include "context/identity.h"
#include "platform/app_data_dir.h"
#include "platform/file_entries.h"

namespace kovalt {

std::filesystem::path data_dir() {
  const auto base = platform::user_app_data_dir();
  std::filesystem::path dir = base ? *base / identity::app_identifier : std::filesystem::path(".");
  static_cast<void>(platform::create_folders(dir));  // a failure shows when a file in it is written
  return dir;
}

}  // namespace kovalt
