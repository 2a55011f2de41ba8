/*
 * Starts a copy of /bin/sleep under the wanted name and waits until /proc shows that name and the
 * new arguments. The process is ended with SIGKILL. Test programs take turns on process names
 * through flock on a shared file. Recording programs are written as shell scripts.
 */
#include "support/named_process.h"

#include "support/temp_dir.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace kovalt::test {

NamedProcess::NamedProcess(const std::filesystem::path& folder, const std::string& exe_name) {
  const auto program = folder / exe_name;
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file("/bin/sleep", program, std::filesystem::copy_options::overwrite_existing);
  std::string path = program.string();
  // 120 seconds outlasts a test; the destructor ends the process sooner.
  std::string seconds = "120";
  char* argv[] = {path.data(), seconds.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0)
    throw std::runtime_error("cannot start " + path);
  process_ = pid;
  // The spawn returns while the kernel still sets the new program up: its name reaches comm before its
  // arguments reach cmdline, so wait for both.
  const auto proc = std::filesystem::path("/proc") / std::to_string(pid);
  const std::string first_argument = path + std::string(1, '\0');
  // comm holds at most the first 15 characters of the name plus a line feed, so an 18-character
  // name shows as its first 15. The loop gives up after 500 tries 10 ms apart, about five seconds,
  // without throwing.
  for (int i = 0; i < 500 && (read_file(proc / "comm") != exe_name.substr(0, 15) + "\n" ||
                              !read_file(proc / "cmdline").starts_with(first_argument));
       ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

NamedProcess::~NamedProcess() {
  ::kill(static_cast<pid_t>(process_), SIGKILL);
  ::waitpid(static_cast<pid_t>(process_), nullptr, 0);
}

ProcessNamesLock::ProcessNamesLock() {
  const auto file = std::filesystem::temp_directory_path() / "kovalt-test-process-names.lock";
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  file_ = fd;
  // flock waits until no other descriptor holds the lock. The file itself is never written, only
  // locked.
  if (fd < 0 || ::flock(fd, LOCK_EX) != 0) throw std::runtime_error("cannot lock " + file.string());
}

// Closing the descriptor releases the lock.
ProcessNamesLock::~ProcessNamesLock() { ::close(static_cast<int>(file_)); }

void write_recording_program(const std::filesystem::path& program, const std::filesystem::path& record) {
  const std::string quoted_record = "'" + record.string() + "'";
  // The .cwd file is written first. The arguments go to a .part file that is then renamed onto
  // record, so a reader sees either no record or a whole one, and by then .cwd is already in
  // place.
  write_file(program,
             "#!/bin/sh\n"
             "pwd > " + quoted_record + ".cwd\n"
             "printf '%s\\0' \"$0\" \"$@\" > " + quoted_record + ".part\n"
             "mv " + quoted_record + ".part " + quoted_record + "\n");
  // Gives read, write and execute to the owner alone; the script must be executable to be run by
  // its path.
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
}

}  // namespace kovalt::test
