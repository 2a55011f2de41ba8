#include "support/temp_dir.h"

#include "platform/file_entries.h"
#include "support/links.h"
#include "support/linux_programs.h"

#include <stdexcept>

namespace kovalt::test {

// The C++ library of Windows follows links when it removes a tree: into what they lead to, and round a loop
// for ever. Wine opens what a link leads to even when asked for the link itself, so there the Linux side
// removes the tree.
void remove_tree(const std::filesystem::path& folder) {
  if (!links_open_as_themselves()) {
    try {
      run_linux_program({"rm", "-rf", linux_path(folder)});
      return;
    } catch (const std::runtime_error&) {
      // not run by the test runner
    }
  }
  static_cast<void>(platform::remove_tree(folder));
}

}  // namespace kovalt::test
