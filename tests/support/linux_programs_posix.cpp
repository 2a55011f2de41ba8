/*
 * Runs Linux programs directly through posix_spawnp. run_linux_program collects the combined
 * output through a pipe and waits for the exit code. LinuxProcess keeps a child's pid, checks it
 * without blocking, and ends it with SIGTERM. Both paths go through spawn, which sets up the
 * child's standard streams.
 */
#include "support/linux_programs.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

extern char** environ;

namespace kovalt::test {

namespace {

// The pointers point into argv's own strings, so argv must outlive the returned vector. The
// trailing null pointer ends the list as exec expects.
std::vector<char*> c_arguments(std::vector<std::string>& argv) {
  std::vector<char*> arguments;
  for (auto& argument : argv) arguments.push_back(argument.data());
  arguments.push_back(nullptr);
  return arguments;
}

// Starts the program with standard input from /dev/null and, when output_fd is given, standard output and
// standard error into it (else to /dev/null).
pid_t spawn(std::vector<std::string> argv, int output_fd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (output_fd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, output_fd, 1);
    posix_spawn_file_actions_adddup2(&actions, output_fd, 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // Standard error shares the /dev/null that was opened on descriptor 1.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  auto arguments = c_arguments(argv);
  pid_t pid = 0;
  // posix_spawnp looks up the first argument in PATH. It returns an error number rather than
  // setting errno, and any nonzero value is treated as a failed start.
  const int failed = posix_spawnp(&pid, arguments[0], &actions, nullptr, arguments.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed) throw std::runtime_error("cannot start " + argv[0]);
  return pid;
}

}  // namespace

ProgramResult run_linux_program(const std::vector<std::string>& argv) {
  int pipe_fds[2];
  // O_CLOEXEC keeps both pipe ends out of the child. The child still gets the write end, because
  // spawn dup2s it onto 1 and 2, and dup2 clears the flag on the copies.
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = -1;
  try {
    pid = spawn(argv, pipe_fds[1]);
  } catch (...) {
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    throw;
  }
  // The parent's write end must be closed before reading. Otherwise read never sees end of file,
  // because this copy would keep the pipe open.
  close(pipe_fds[1]);
  ProgramResult result;
  char buffer[4096];
  // Reads until end of file, which comes once every holder of the write end has closed it. A read
  // error also ends the loop.
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) result.output.append(buffer, n);
  close(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A program ended by a signal reports -1, the same as a program that never exited.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string linux_path(const std::filesystem::path& path) { return path.string(); }

LinuxProcess::LinuxProcess(const std::vector<std::string>& argv) : id_(spawn(argv, -1)) {}

LinuxProcess::~LinuxProcess() { stop(); }

bool LinuxProcess::running() {
  if (id_ <= 0) return false;
  int status = 0;
  // With WNOHANG, waitpid returns 0 while the child still runs. Any other result means the child
  // was reaped or is unknown, so the id is dropped and later calls do nothing.
  if (waitpid(static_cast<pid_t>(id_), &status, WNOHANG) == 0) return true;
  id_ = -1;
  return false;
}

void LinuxProcess::stop() {
  if (id_ <= 0) return;
  // SIGTERM lets the program finish on its own terms, as the swapping loop does. waitpid then
  // reaps the child so that no zombie is left behind.
  kill(static_cast<pid_t>(id_), SIGTERM);
  waitpid(static_cast<pid_t>(id_), nullptr, 0);
  id_ = -1;
}

}  // namespace kovalt::test
