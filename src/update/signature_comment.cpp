#include "update/signature_comment.h"

#include "host/unicode_text.h"
#include "update/base64_text.h"
#include "update/minisign.h"

namespace kovalt {

std::string signature_trusted_comment(std::string_view signature_base64) {
  constexpr std::string_view prefix = "trusted comment: ";
  // Only the third line is covered by the global signature; the first one, the untrusted comment, may say
  // anything, also something that looks like a trusted comment.
  constexpr std::size_t kTrustedCommentLine = 2;
  const auto file = decode_base64_text(trim_white_space(signature_base64));
  if (!file) return {};
  const auto lines = minisign_lines(*file);
  if (lines.size() <= kTrustedCommentLine || !lines[kTrustedCommentLine].starts_with(prefix)) return {};
  return std::string(lines[kTrustedCommentLine].substr(prefix.size()));
}

bool names_version(std::string_view trusted_comment, std::string_view version) {
  return trusted_comment.find("_" + std::string(version) + "_") != std::string_view::npos;
}

}  // namespace kovalt
