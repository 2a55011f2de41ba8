#include "platform/process_start.h"

#include "platform/os_error.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

extern char** environ;

namespace kovalt::platform {

Result<void> start_detached(const std::filesystem::path& program, const std::vector<std::string>& args,
                            const std::optional<std::filesystem::path>& working_dir) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (working_dir) posix_spawn_file_actions_addchdir_np(&actions, working_dir->c_str());
  std::vector<char*> argv;
  std::string program_text = program.string();
  argv.push_back(program_text.data());
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  // The program is found from the launcher's working folder, before the child changes its own.
  std::error_code unresolved;
  const auto resolved = std::filesystem::absolute(program, unresolved);
  pid_t child = 0;
  // posix_spawn (not posix_spawnp): the program is a path and never looked up, and no shell is involved.
  const int error = posix_spawn(&child, (unresolved ? program : resolved).c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return Failure{os_error_text(error)};
  // Nobody waits for the program; this thread collects its exit status so that it leaves no zombie.
  std::thread([child] { waitpid(child, nullptr, 0); }).detach();
  return {};
}

}  // namespace kovalt::platform
