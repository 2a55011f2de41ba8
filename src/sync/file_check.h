// The file phase: which mods are complete, which files must be fetched.
#pragma once

#include "sync/build_check.h"
#include "sync/json_document.h"

#include <cstddef>
#include <string>
#include <vector>

namespace kovalt {

// Sets up the check for the file phase: the effective mod list and the manifest's files, the hash cache
// as the data folder holds it, every mod waiting. The hash cache is read in the manifest document's memory
// once the files are taken from it, so that the two are never in memory together.
BuildCheck start_file_phase(platform::AppHandle& app, const std::filesystem::path& game_dir, BuildFolder build,
                            const std::filesystem::path& data_dir, const std::vector<ModRef>& configured_mods,
                            JsonDocument manifest);

struct FileCheckOutcome {
  std::vector<std::size_t> to_fetch;  // indices into the file list: mod-list order, then manifest order
  std::vector<std::string> missing;   // dirs of mods without manifest files whose addons folder is absent
};

// Compares the build's own mods file by file with the manifest (trusting the hash cache in quick mode)
// and judges the other mods by their addons folder. The hash cache is saved at the end when it changed,
// also when the check ends here with an error.
std::optional<ErrorText> check_files(BuildCheck& check, bool quick, FileCheckOutcome& outcome);

// The sum of the manifest sizes of these files.
std::uint64_t sum_file_sizes(const BuildCheck& check, const std::vector<std::size_t>& indices);

}  // namespace kovalt
