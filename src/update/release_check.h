// The updater's check: the first endpoint that yields a release document decides whether a newer release
// exists for this build.
#pragma once

#include "update/release_document.h"

#include <optional>
#include <string>
#include <vector>

namespace kovalt {

struct NewerRelease {
  SemVer version;
  ReleaseEntry entry;
};

struct CheckOutcome {
  std::optional<NewerRelease> release = std::nullopt;  // nothing: no newer release, or the check failed
  std::optional<std::string> error = std::nullopt;
};

CheckOutcome check_release(const std::vector<std::string>& endpoints, const SemVer& running);

}  // namespace kovalt
