/*
 * Asks Windows for symbolic links and judges each one only by whether the path then shows the
 * reparse-point attribute. Under wine, a folder link that was not made is tried again with ln -s
 * on the Linux side.
 */
#include "support/links.h"

#include "support/linux_programs.h"

#include <windows.h>

#include <stdexcept>

namespace kovalt::test {

namespace {

bool is_reparse_point(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool make_link(const std::filesystem::path& target, const std::filesystem::path& link, DWORD kind) {
  CreateSymbolicLinkW(link.c_str(), target.c_str(), kind | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
  // The result of CreateSymbolicLinkW is ignored. A link counts as made only if its path now shows
  // as a reparse point.
  return is_reparse_point(link);
}

// wine's ntdll exports wine_get_version and Windows' does not, so finding that export tells the
// two apart.
bool under_wine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

}  // namespace

bool make_file_link(const std::filesystem::path& target, const std::filesystem::path& link) {
  return make_link(target, link, 0);
}

bool make_folder_link(const std::filesystem::path& target, const std::filesystem::path& link) {
  // Off wine, the first attempt decides the result. The Linux link is tried only when wine made
  // nothing, and it also counts only if it then shows as a reparse point.
  if (make_link(target, link, SYMBOLIC_LINK_FLAG_DIRECTORY) || !under_wine()) return is_reparse_point(link);
  try {
    return run_linux_program({"ln", "-s", linux_path(target), linux_path(link)}).exit_code == 0 &&
           is_reparse_point(link);
  } catch (const std::runtime_error&) {
    return false;  // not run by the test runner, which makes Linux links
  }
}

bool links_open_as_themselves() { return !under_wine(); }

}  // namespace kovalt::test
