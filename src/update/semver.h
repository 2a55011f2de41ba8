// Semantic versions (MAJOR.MINOR.PATCH[-PRE][+BUILD]) as releases name them.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovalt {

struct SemVer {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre;    // pre-release identifiers
  std::vector<std::string> build;  // build metadata: kept for the text, ignored by the order

  // The canonical text, without a leading "v".
  std::string text() const;
  bool operator==(const SemVer&) const = default;
};

// Strict parse of the canonical form; nothing when the text is not a version.
std::optional<SemVer> parse_semver(std::string_view text);
// The text without its leading "v" characters.
std::string_view without_v_prefix(std::string_view text);
// The same after removing leading "v" characters, as release documents and signatures may write them.
std::optional<SemVer> parse_release_version(std::string_view text);

// Precedence order: a pre-release sorts before its release; build metadata does not count.
std::strong_ordering precedence(const SemVer& a, const SemVer& b);

}  // namespace kovalt
