/*
 * Starts a test program with posix_spawn, handing it this process's environment, and keeps its
 * pid. running() polls without blocking and wait() blocks; whichever of them first sees the end
 * stores the exit code and sets ended_, so the child is reaped only once and later calls return
 * the stored code.
 */
#include "support/program_run.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <stdexcept>

extern char** environ;

namespace kovalt::test {

namespace {

// As the shell gives it: a signal that ended the program as 128 plus its number.
int exit_code_of(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

}  // namespace

ProgramRun::ProgramRun(const std::filesystem::path& program, const std::vector<std::string>& args) {
  std::vector<std::string> words{program.string()};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into the strings held by words, so words must outlive the spawn; the trailing null
  // ends the list as exec requires.
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn does no PATH search, so the program must be given by its path.
  if (posix_spawn(&pid, words[0].c_str(), nullptr, nullptr, argv.data(), environ) != 0)
    throw std::runtime_error("cannot start " + words[0]);
  process_ = pid;
}

ProgramRun::~ProgramRun() {
  if (ended_) return;
  ::kill(static_cast<pid_t>(process_), SIGKILL);
  wait();
}

bool ProgramRun::running() {
  if (ended_) return false;
  int status = 0;
  // Zero from WNOHANG means the child still runs; any other result means it was reaped, and its
  // status is kept.
  if (::waitpid(static_cast<pid_t>(process_), &status, WNOHANG) == 0) return true;
  ended_ = true;
  exit_code_ = exit_code_of(status);
  return false;
}

int ProgramRun::wait() {
  if (ended_) return exit_code_;
  int status = 0;
  ::waitpid(static_cast<pid_t>(process_), &status, 0);
  ended_ = true;
  exit_code_ = exit_code_of(status);
  return exit_code_;
}

}  // namespace kovalt::test
