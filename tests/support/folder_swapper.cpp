#include "support/folder_swapper.h"

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace kovalt::test {

namespace {

// Each step may fail when the launcher has removed or made something meanwhile; the loop goes on. On the
// stop signal it ends its round, with the real folder back in its place, and writes how many links it made.
constexpr const char* kSwapLoop = R"(
import os, signal, sys, time
notes, place, target, account, after = sys.argv[1:6]
aside = place + ".aside"
stopping = []
signal.signal(signal.SIGTERM, lambda *_: stopping.append(1))
if account:
    os.setgid(int(account))
    os.setuid(int(account))
open(os.path.join(notes, "ready"), "w").close()
while after and not stopping and not os.path.lexists(after):
    time.sleep(0.0005)
def attempt(step, *arguments):
    try:
        step(*arguments)
        return 1
    except OSError:
        return 0
links = 0
while not stopping:
    attempt(os.rename, place, aside)
    links += attempt(os.symlink, target, place)
    attempt(os.unlink, place)
    attempt(os.rename, aside, place)
with open(os.path.join(notes, "swaps"), "w") as out:
    out.write(str(links))
)";

// The notes folder is written by the other account too. Its rights are set on the Linux side: the C++ library
// of the Windows build sets no POSIX rights.
std::filesystem::path open_to_all(const std::filesystem::path& folder) {
  if (run_linux_program({"chmod", "0777", linux_path(folder)}).exit_code != 0)
    throw std::runtime_error("cannot open the notes folder to another account");
  return folder;
}

}  // namespace

FolderSwapper::FolderSwapper(const std::filesystem::path& place, const std::filesystem::path& target,
                             SwapOptions options)
    : process_({"python3", "-c", kSwapLoop, linux_path(open_to_all(notes_.path())), linux_path(place),
                linux_path(target), options.account ? std::to_string(*options.account) : "",
                options.after ? linux_path(*options.after) : ""}) {
  for (int i = 0; i < 3000; ++i) {
    if (std::filesystem::exists(notes_ / "ready")) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  throw std::runtime_error("the swapping process does not start");
}

int FolderSwapper::stop() {
  process_.stop();
  std::ifstream in(notes_ / "swaps");
  int links = -1;
  in >> links;
  return links;
}

}  // namespace kovalt::test
