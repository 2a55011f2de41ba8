// Another account at work in a folder that the player's launcher uses: while the object lives, a process of
// its own swaps a real folder for a link to somewhere else and back again, as fast as it can. It is a
// Linux process on both systems (wine makes no links of its own), and it always leaves the real folder in
// its place when it stops.
#pragma once

#include "support/linux_programs.h"

#include <filesystem>

namespace kovalt::test {

class FolderSwapper {
 public:
  // `place` must hold a real folder; it waits beside it (".aside") while the link to `target` stands there.
  // Returns once the swapping is under way; throws when it does not start.
  FolderSwapper(const std::filesystem::path& place, const std::filesystem::path& target);

 private:
  LinuxProcess process_;
};

}  // namespace kovalt::test
