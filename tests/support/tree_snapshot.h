// Everything below a folder, to tell whether anything in it changed: each entry's path, kind and content.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace kovalt::test {

// Paths relative to the folder, with "/" between their parts: a file's content, "<folder>" for a folder,
// "<link>" for a link (never followed).
std::map<std::string, std::string> tree_snapshot(const std::filesystem::path& folder);

}  // namespace kovalt::test
