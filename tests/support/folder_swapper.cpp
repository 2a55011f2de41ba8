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
// The other account may not pass the folders above the test's own (a work tree in a private folder): every
// path is taken below their common folder, which is opened before the account is taken on.
constexpr const char* kSwapLoop = R"(
import os, signal, sys, time
notes, place, target, account, after = sys.argv[1:6]
common = os.path.commonpath([path for path in (notes, place, after) if path])
base = os.open(common, os.O_RDONLY | os.O_DIRECTORY)
def below(path):
    return os.path.relpath(path, common) if path else path
notes, place, after = below(notes), below(place), below(after)
aside = place + ".aside"
stopping = []
signal.signal(signal.SIGTERM, lambda *_: stopping.append(1))
if account:
    os.setgid(int(account))
    os.setuid(int(account))
def write_note(name, text):
    note = os.open(os.path.join(notes, name), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644, dir_fd=base)
    os.write(note, text.encode())
    os.close(note)
def present(path):
    try:
        os.stat(path, dir_fd=base, follow_symlinks=False)
        return True
    except OSError:
        return False
write_note("ready", "")
while after and not stopping and not present(after):
    time.sleep(0.0005)
def attempt(step, *arguments, **options):
    try:
        step(*arguments, **options)
        return 1
    except OSError:
        return 0
links = 0
while not stopping:
    attempt(os.rename, place, aside, src_dir_fd=base, dst_dir_fd=base)
    links += attempt(os.symlink, target, place, dir_fd=base)
    attempt(os.unlink, place, dir_fd=base)
    attempt(os.rename, aside, place, src_dir_fd=base, dst_dir_fd=base)
write_note("swaps", str(links))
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
