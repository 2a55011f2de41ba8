#include "update/signature_comment.h"

#include "host/unicode_text.h"
#include "update/base64_text.h"
#include "update/minisign.h"

namespace kovalt {

std::string signature_trusted_comment(std::string_view signature_base64) {
  constexpr std::string_view prefix = "trusted comment: ";
  const auto file = decode_base64_text(trim_white_space(signature_base64));
  if (!file) return {};
  for (const auto line : minisign_lines(*file))
    if (line.starts_with(prefix)) return std::string(line.substr(prefix.size()));
  return {};
}

bool names_version(std::string_view trusted_comment, std::string_view version) {
  return trusted_comment.find("_" + std::string(version) + "_") != std::string_view::npos;
}

}  // namespace kovalt
