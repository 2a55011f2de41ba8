// The launcher's own rule on releases: the signature's trusted comment must name the release's version
// between underscores ("_0.2.2_"), so a signature of one release cannot be served with another.
#pragma once

#include <string>
#include <string_view>

namespace kovalt {

// The trusted comment of a Base64 signature file, read from its third line (untrusted comment, signature,
// trusted comment, global signature); empty when the text does not decode to UTF-8 or that line is no
// "trusted comment: " line.
std::string signature_trusted_comment(std::string_view signature_base64);

bool names_version(std::string_view trusted_comment, std::string_view version);

}  // namespace kovalt
