/*
 * Verifies minisign signature files with OpenSSL's Ed25519 and BLAKE2b-512. verify_minisign reads
 * the key and signature files through minisign_lines and checks sizes, algorithm tags and matching
 * key ids. It then runs ed25519_valid twice: once over the data or its prehash, and once over the
 * raw signature joined with the trusted comment. The trusted comment is written out only after
 * both checks pass.
 */
#include "update/minisign.h"

#include "update/base64_text.h"

#include <openssl/evp.h>

#include <array>
#include <memory>

namespace kovalt {

namespace {

constexpr const char* kInvalidEncoding = "Invalid encoding in minisign data";
constexpr const char* kVerificationFailed = "The signature verification failed";
constexpr const char* kOtherKey = "The signature was created with a different key than the one provided";
constexpr const char* kUnsupportedAlgorithm = "This signature algorithm is not supported by this implementation";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

// Sizes are in decoded bytes, so a key line decodes to 2 + 8 + 32 = 42 bytes and a signature line
// to 2 + 8 + 64 = 74.
constexpr std::size_t kKeyIdSize = 8, kPublicKeySize = 32, kSignatureSize = 64;

std::string_view trimmed(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  // An all-blank line trims to empty and then fails the decode or the size check below.
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

bool ed25519_valid(const std::string& public_key, std::string_view signature, std::string_view message) {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(public_key.data()),
                                  public_key.size()),
      EVP_PKEY_free);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // Any failure to build the key or the context, or a verify result other than 1, counts as
  // invalid. The unique_ptrs free both objects on every path.
  return key && ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
         EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                          reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

std::optional<std::string> blake2b512(std::string_view data) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  // The digest length comes back in size, and only that many bytes are kept.
  if (EVP_Digest(data.data(), data.size(), digest.data(), &size, EVP_blake2b512(), nullptr) != 1) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(digest.data()), size);
}

}  // namespace

std::vector<std::string_view> minisign_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Only a carriage return before a line feed is dropped; a final line without a feed keeps one.
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    // A trailing line feed ends the loop without adding an empty line, so "a\nb\n" gives two
    // lines, while an empty line in the middle is kept.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return lines;
}

std::optional<std::string> verify_minisign(std::string_view data, std::string_view signature_file,
                                           std::string_view public_key_file, std::string& trusted_comment) {
  // Public key file: an untrusted comment, then "Ed" + key id + Ed25519 key in Base64.
  const auto key_lines = minisign_lines(public_key_file);
  if (key_lines.size() < 2) return kInvalidEncoding;
  const auto key = decode_base64(trimmed(key_lines[1]));
  // The size is checked before the tag, so a short key is an encoding error rather than an
  // unsupported algorithm.
  if (!key || key->size() != 2 + kKeyIdSize + kPublicKeySize) return kInvalidEncoding;
  if (key->substr(0, 2) != "Ed") return kUnsupportedAlgorithm;

  // Signature file: untrusted comment, "Ed" (plain) or "ED" (prehashed) + key id + signature, the trusted
  // comment line, and the global signature over signature + trusted comment.
  const auto sig_lines = minisign_lines(signature_file);
  if (sig_lines.size() < 4) return kInvalidEncoding;
  const auto signature = decode_base64(trimmed(sig_lines[1]));
  if (!signature || signature->size() != 2 + kKeyIdSize + kSignatureSize) return kInvalidEncoding;
  const auto global = decode_base64(trimmed(sig_lines[3]));
  // The global signature carries no tag or key id, just the 64 signature bytes.
  if (!global || global->size() != kSignatureSize) return kInvalidEncoding;
  const std::string algorithm = signature->substr(0, 2);
  if (algorithm != "Ed" && algorithm != "ED") return kUnsupportedAlgorithm;
  // The third line must begin with the prefix exactly; without it the file counts as badly
  // encoded.
  if (!sig_lines[2].starts_with(kTrustedPrefix)) return kInvalidEncoding;
  const std::string_view comment = sig_lines[2].substr(kTrustedPrefix.size());

  // The key id sits right after the two-byte tag in both files, and a mismatch is reported before
  // any cryptographic check.
  if (signature->substr(2, kKeyIdSize) != key->substr(2, kKeyIdSize)) return kOtherKey;
  const std::string public_key = key->substr(2 + kKeyIdSize);
  const std::string_view raw_signature = std::string_view(*signature).substr(2 + kKeyIdSize);
  std::optional<std::string> prehash;
  // For "ED" the data is reduced to its BLAKE2b-512 digest first, and a failed digest is reported
  // as a failed verification.
  if (algorithm == "ED" && !(prehash = blake2b512(data))) return kVerificationFailed;
  if (!ed25519_valid(public_key, raw_signature, prehash ? std::string_view(*prehash) : data)) return kVerificationFailed;
  // The global signature covers the raw signature bytes followed by the comment text. A changed
  // trusted comment therefore fails here even when the data check passed.
  if (!ed25519_valid(public_key, *global, std::string(raw_signature) + std::string(comment)))
    return kVerificationFailed;
  // Assigned only on success, so no failure path changes the caller's string.
  trusted_comment = comment;
  return std::nullopt;
}

}  // namespace kovalt
