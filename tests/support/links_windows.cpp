#include "support/links.h"

#include <windows.h>

namespace kovalt::test {

namespace {

bool make_link(const std::filesystem::path& target, const std::filesystem::path& link, DWORD kind) {
  CreateSymbolicLinkW(link.c_str(), target.c_str(), kind | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
  const DWORD attributes = GetFileAttributesW(link.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace

bool make_file_link(const std::filesystem::path& target, const std::filesystem::path& link) {
  return make_link(target, link, 0);
}

bool make_folder_link(const std::filesystem::path& target, const std::filesystem::path& link) {
  return make_link(target, link, SYMBOLIC_LINK_FLAG_DIRECTORY);
}

}  // namespace kovalt::test
