// Logs errors as a launcher does, until told to stop: the error log's test runs several at once, as the
// launchers of one user write one error.log.
// Usage: kovalt_test_log_writer LETTER FOLDER
// Each line is LETTER as the context and kMaxLoggedText times LETTER as the error. Once its first 200 lines are
// written it makes the file FOLDER/LETTER, and it ends when the file FOLDER/stop is there.
#include "host/error_log.h"

#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string letter = argv[1];
  const std::filesystem::path folder = argv[2];
  const std::string error(kovalt::kMaxLoggedText, letter[0]);
  for (int line = 1; !std::filesystem::exists(folder / "stop"); ++line) {
    kovalt::log_error(letter, error);
    if (line == 200) std::ofstream(folder / letter).put('\n');
  }
  return 0;
}
