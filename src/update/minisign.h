// Verification of minisign signatures (Ed25519, plain or over a BLAKE2b-512 prehash) with the trusted
// comment covered by the global signature.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovalt {

// The lines of a key or signature file: split at line feeds, a carriage return before a line feed dropped.
std::vector<std::string_view> minisign_lines(std::string_view text);

// Checks `data` against the signature file text with the public key file text. Nothing when both
// signatures hold (the trusted comment is then stored), else the failure's text.
std::optional<std::string> verify_minisign(std::string_view data, std::string_view signature_file,
                                           std::string_view public_key_file, std::string& trusted_comment);

}  // namespace kovalt
