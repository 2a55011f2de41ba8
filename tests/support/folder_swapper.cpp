#include "support/folder_swapper.h"

#include "platform/file_entries.h"

#include <chrono>
#include <stdexcept>
#include <thread>

namespace kovalt::test {

namespace {

// Each step may fail when the launcher has removed or made something meanwhile; the loop goes on. On the
// stop signal it ends its round, with the real folder back in its place.
constexpr const char* kSwapLoop = R"(
import os, signal, sys
place, target = sys.argv[1], sys.argv[2]
aside = place + ".aside"
stopping = []
signal.signal(signal.SIGTERM, lambda *_: stopping.append(1))
def attempt(step, *arguments):
    try:
        step(*arguments)
    except OSError:
        pass
while not stopping:
    attempt(os.rename, place, aside)
    attempt(os.symlink, target, place)
    attempt(os.unlink, place)
    attempt(os.rename, aside, place)
)";

}  // namespace

FolderSwapper::FolderSwapper(const std::filesystem::path& place, const std::filesystem::path& target)
    : process_({"python3", "-c", kSwapLoop, linux_path(place), linux_path(target)}) {
  // Under way once the folder is seen aside or the link in its place.
  auto aside = place;
  aside += ".aside";
  for (int i = 0; i < 1000; ++i) {
    std::error_code error;
    if (std::filesystem::exists(aside, error) || platform::is_link(place)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  throw std::runtime_error("the swapping process does not start");
}

}  // namespace kovalt::test
