// Taking a build file from the player's Workshop copy of a mod instead of downloading it.
#pragma once

#include "sync/build_check.h"

#include <optional>
#include <string_view>
#include <variant>

namespace kovalt {

// True when every character is an ASCII digit (also for an empty text).
bool is_all_digits(std::string_view text);

// The Workshop folder of the mod's `seed` item in the Steam library that holds the game folder; nothing
// when the mod has no usable seed or the game folder has no grandparent.
std::optional<std::filesystem::path> seed_dir(const std::filesystem::path& game_dir, const ModRef& mod);

// One attempt to copy a file from the seed folder through its partial file, verified by length and
// SHA-256 before it replaces the target. True when the file is now in place; false when it must be
// downloaded (a copy that did not verify is taken back off the counters); an error ends the check.
std::variant<bool, ErrorText> take_from_seed(const std::filesystem::path& source, const ManifestFile& file,
                                             BuildCheck& check, ModFetch& fetch);

}  // namespace kovalt
