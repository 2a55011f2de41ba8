// Paths and UTF-8 text: the launcher's texts are UTF-8, while a path may hold its name in the system's own
// encoding (UTF-16 on Windows). Every path made from text, and every text made from a path, goes through
// these two, never through path(std::string) or path.string().
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kovalt::platform {

inline std::filesystem::path path_from_utf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string utf8_of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace kovalt::platform
