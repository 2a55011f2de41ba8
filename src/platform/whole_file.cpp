#include "platform/whole_file.h"

#include <cstdio>
#include <memory>

namespace kovalt::platform {

std::optional<std::string> read_whole_file(const std::filesystem::path& file) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(file.c_str(), "rb"), &std::fclose);
  if (!in) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, in.get())) > 0) bytes.append(buffer, got);
  if (std::ferror(in.get())) return std::nullopt;
  return bytes;
}

}  // namespace kovalt::platform
