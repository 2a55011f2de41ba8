// Runs a test program with a process list of its own: in a new PID namespace whose /proc shows only the
// program and what it starts, so that processes of other test runs on this machine (a stand-in game, a
// Steam client) are not in it, and whatever the program leaves running ends with it.
// Usage: kovalt_test_own_processes PROGRAM ARGUMENTS...
//
// As root the namespaces are made directly; otherwise inside a user namespace of their own, in which the
// user keeps its own ids (and so no privileges once the program runs). Where the system refuses them (an
// unprivileged container), the program runs in the machine's process list, told why in
// KOVALT_SHARED_PROCESS_LIST, so that the tests which need a list of their own can skip themselves.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

namespace {

constexpr int kCannotRun = 125;

volatile pid_t forward_to = 0;

void forward(int signal) {
  if (forward_to > 0) kill(forward_to, signal);
}

// Passes the signals that end a test run on to the process this one waits for. The first process of a PID
// namespace gets no signal from inside it without a handler, and none but SIGKILL from outside.
void forward_signals_to(pid_t process) {
  forward_to = process;
  struct sigaction action {};
  action.sa_handler = forward;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) sigaction(signal, &action, nullptr);
}

// An exit status as the shell gives it: a signal that ended the process as 128 plus its number.
int exit_code(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

bool write_text(const char* path, const std::string& text) {
  const int fd = open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  return close(fd) == 0 && written;
}

// Runs the program in this process, in the process list that it is in, saying why.
int run_sharing_the_process_list(char** command, const char* why) {
  std::fprintf(stderr, "kovalt_test_own_processes: %s: running without a process list of its own\n", why);
  setenv("KOVALT_SHARED_PROCESS_LIST", why, 1);
  execvp(command[0], command);
  std::fprintf(stderr, "kovalt_test_own_processes: %s: %s\n", command[0], std::strerror(errno));
  return 127;
}

bool enter_namespaces() {
  if (unshare(CLONE_NEWPID | CLONE_NEWNS) == 0) return true;
  if (errno != EPERM) return false;
  const std::string uid = std::to_string(getuid());
  const std::string gid = std::to_string(getgid());
  return unshare(CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNS) == 0 && write_text("/proc/self/setgroups", "deny") &&
         write_text("/proc/self/uid_map", uid + " " + uid + " 1") &&
         write_text("/proc/self/gid_map", gid + " " + gid + " 1");
}

// The namespace's first process: mounts its /proc, starts the program and reaps every process that is left
// to it until the program ends. Its own end ends all that still runs in the namespace.
int run_as_first_process(char** command) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // A container may forbid mounting a /proc of the namespace's own; the program then sees every process.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) {
    std::perror("kovalt_test_own_processes: mount /proc");
    setenv("KOVALT_SHARED_PROCESS_LIST", "the system refuses to mount a /proc of the test's own", 1);
  }
  const pid_t program = fork();
  if (program < 0) return kCannotRun;
  if (program == 0) {
    execvp(command[0], command);
    std::fprintf(stderr, "kovalt_test_own_processes: %s: %s\n", command[0], std::strerror(errno));
    _exit(127);
  }
  forward_signals_to(program);
  for (;;) {
    int status = 0;
    const pid_t ended = wait(&status);
    if (ended == program) return exit_code(status);
    if (ended < 0 && errno != EINTR) return kCannotRun;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PROGRAM ARGUMENTS...\n", argv[0]);
    return kCannotRun;
  }
  if (!enter_namespaces()) {
    const std::string why = std::string("the system refuses a PID namespace (") + std::strerror(errno) + ")";
    return run_sharing_the_process_list(argv + 1, why.c_str());
  }
  const pid_t first = fork();
  if (first < 0) return kCannotRun;
  if (first == 0) return run_as_first_process(argv + 1);
  forward_signals_to(first);
  int status = 0;
  while (waitpid(first, &status, 0) < 0)
    if (errno != EINTR) return kCannotRun;
  return exit_code(status);
}
