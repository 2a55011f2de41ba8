#include "update/base64_text.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

namespace kovalt {

namespace {

bool is_utf8(const std::string& bytes) {
  try {
    (void)nlohmann::json(bytes).dump();  // the strict serializer rejects invalid UTF-8
    return true;
  } catch (const nlohmann::json::type_error&) {
    return false;
  }
}

}  // namespace

std::optional<std::string> decode_base64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string bytes(text.size() / 4 * 3, '\0');
  const int decoded = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                      reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  const std::size_t padding = text.ends_with("==") ? 2 : text.ends_with("=") ? 1 : 0;
  if (decoded < static_cast<int>(padding)) return std::nullopt;
  // EVP_DecodeBlock keeps the padding's zero bytes and tolerates surrounding blanks; encoding the result
  // again must give the text back exactly, which also rules out misplaced padding and stray bits.
  bytes.resize(static_cast<std::size_t>(decoded) - padding);
  std::string again(text.size() + 1, '\0');
  const int encoded = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(again.data()),
                                      reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  again.resize(static_cast<std::size_t>(encoded));
  if (again != text) return std::nullopt;
  return bytes;
}

std::optional<std::string> decode_base64_text(std::string_view text) {
  auto bytes = decode_base64(text);
  if (!bytes || !is_utf8(*bytes)) return std::nullopt;
  return bytes;
}

}  // namespace kovalt
