// Strict standard Base64 (RFC 4648 alphabet, "=" padding required), as minisign keys, signatures and
// release documents carry them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kovalt {

// The decoded bytes; nothing unless the text is canonical Base64.
std::optional<std::string> decode_base64(std::string_view text);
// The decoded bytes when they are also valid UTF-8 text.
std::optional<std::string> decode_base64_text(std::string_view text);

}  // namespace kovalt
