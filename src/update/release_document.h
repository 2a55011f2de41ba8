// The release document an update endpoint serves: {"version", "notes"?, "pub_date"?, "platforms": {key:
// {"url", "signature"}}}.
#pragma once

#include "update/semver.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kovalt {

struct ReleaseDocument {
  SemVer version;
  nlohmann::json platforms;  // an object
};

struct ReleaseEntry {
  std::string url;
  std::string signature;
};

// The document, or why it does not read.
std::variant<ReleaseDocument, std::string> read_release_document(std::string_view body);

// The keys of the running build, most specific first: system-arch-installer, then system-arch.
std::vector<std::string> platform_keys();

// The entry of the first key present, or the error text.
std::variant<ReleaseEntry, std::string> release_entry(const ReleaseDocument& document,
                                                      const std::vector<std::string>& keys);

}  // namespace kovalt
