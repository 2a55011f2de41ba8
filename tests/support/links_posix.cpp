/*
 * On Linux the standard library makes both kinds of link. Each maker turns a failure into false
 * instead of throwing, and a link here always opens as itself.
 */
#include "support/links.h"

namespace kovalt::test {

bool make_file_link(const std::filesystem::path& target, const std::filesystem::path& link) {
  std::error_code error;
  std::filesystem::create_symlink(target, link, error);
  return !error;
}

bool make_folder_link(const std::filesystem::path& target, const std::filesystem::path& link) {
  std::error_code error;
  std::filesystem::create_directory_symlink(target, link, error);
  return !error;
}

bool links_open_as_themselves() { return true; }

}  // namespace kovalt::test
