// A release that a check found newer than the running launcher, with what the install needs.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace kovalt {

struct UpdateOffer {
  std::string version;  // canonical semantic version, without a leading "v"
  std::string download_url;
  std::string signature;  // Base64 of the installer's minisign signature file
  std::optional<std::chrono::seconds> download_timeout;
  std::string pubkey;  // Base64 of the minisign public key file the installer must verify against
  std::string install_mode;
  std::vector<std::string> installer_args;  // added last to the installer's parameters
};

}  // namespace kovalt
