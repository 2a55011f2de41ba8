// Another account at work in a folder that the player's launcher uses: while the object lives, a process of
// its own swaps a real folder for a link to somewhere else and back again, as fast as it can. It is a
// Linux process on both systems (wine makes no links of its own), and it always leaves the real folder in
// its place when it stops.
#pragma once

#include "support/linux_programs.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <optional>

namespace kovalt::test {

struct SwapOptions {
  // The user and group number the process runs as (another account's link is owned by it); unset: the
  // test's own.
  std::optional<int> account;
  // The swapping begins only once something is at this path (the check has placed a file, say); unset: at once.
  std::optional<std::filesystem::path> after;
};

class FolderSwapper {
 public:
  // `place` waits beside itself (".aside") while the link to `target` stands there; when nothing is at
  // `place`, the link comes and goes there alone. Returns once the process is ready to swap; throws when it does
  // not start.
  FolderSwapper(const std::filesystem::path& place, const std::filesystem::path& target, SwapOptions options = {});

  // Ends the swapping and tells how many times the link stood in the folder's place.
  int stop();

 private:
  TempDir notes_;  // where the process says that it is ready and how often it swapped
  LinuxProcess process_;
};

}  // namespace kovalt::test
