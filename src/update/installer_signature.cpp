/*
 * Checks a downloaded installer against the offer's Base64-wrapped key and signature, then ties
 * the signed trusted comment to the offer's version. Both texts are decoded first, verify_minisign
 * fills the trusted comment, and signed_version_field pulls the version out of it.
 */
#include "update/installer_signature.h"

#include "update/base64_text.h"
#include "update/minisign.h"
#include "update/semver.h"

namespace kovalt {

namespace {

std::optional<std::string> signed_version_field(std::string_view comment) {
  constexpr std::string_view prefix = "version:";
  // The comment is read as tab-separated fields, and the first one starting with "version:" wins.
  // For example, "timestamp:1\tversion:v1.2.0" gives "v1.2.0".
  while (!comment.empty()) {
    const auto tab = comment.find('\t');
    const auto field = comment.substr(0, tab);
    if (field.starts_with(prefix)) return std::string(field.substr(prefix.size()));
    comment = tab == std::string_view::npos ? std::string_view() : comment.substr(tab + 1);
  }
  return std::nullopt;
}

std::string undecodable(std::string_view text) {
  return "The signature " + std::string(text) + " could not be decoded, please check if it is a valid base64 string.";
}

}  // namespace

std::optional<std::string> verify_installer(std::string_view bytes, const UpdateOffer& offer) {
  const auto key_file = decode_base64_text(offer.pubkey);
  if (!key_file) return undecodable(offer.pubkey);
  const auto signature_file = decode_base64_text(offer.signature);
  if (!signature_file) return undecodable(offer.signature);
  std::string comment;
  if (auto error = verify_minisign(bytes, *signature_file, *key_file, comment)) return error;

  const auto field = signed_version_field(comment);
  // A comment without a version field passes, since the signature alone was checked.
  if (!field) return std::nullopt;
  const std::string signed_version(without_v_prefix(*field));
  const auto signed_semver = parse_semver(signed_version);
  // Both sides are compared as parsed versions, so a leading v on the signed one does not matter.
  // Equality also compares build metadata, and a signed text that does not parse always fails.
  if (signed_semver && signed_semver == parse_semver(offer.version)) return std::nullopt;
  return "The update was signed for version " + signed_version + " but the update endpoint announced version " +
         offer.version + ". The endpoint response may have been tampered with to force installing a different release.";
}

}  // namespace kovalt
