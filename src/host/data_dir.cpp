#include "host/data_dir.h"

#include "context/identity.h"
#include "platform/app_data_dir.h"

namespace kovalt {

std::filesystem::path data_dir() {
  const auto base = platform::user_app_data_dir();
  std::filesystem::path dir = base ? *base / identity::app_identifier : std::filesystem::path(".");
  std::error_code ignored;
  std::filesystem::create_directories(dir, ignored);
  return dir;
}

}  // namespace kovalt
