// Signatures made by the real minisign tool, checked by the launcher's verification.
#include "update/base64_text.h"
#include "update/installer_signature.h"
#include "update/minisign.h"
#include "update/signature_comment.h"
#include "update/update_fixture.h"

#include <gtest/gtest.h>

namespace kovalt {
namespace {

using test::base64;
using test::MinisignKey;

TEST(Base64, AcceptsOnlyCanonicalStandardText) {
  struct Case {
    const char* text;
    std::optional<std::string> bytes;
  } cases[] = {
      {"aGk=", "hi"}, {"aGkh", "hi!"}, {"aA==", "h"}, {"", ""},
      {"aGk", std::nullopt},    // padding required
      {"aGk==", std::nullopt},  // too much padding
      {"aG=k", std::nullopt},   // padding inside
      {"aGl=", std::nullopt},   // stray bits after the last byte
      {" aGk=", std::nullopt}, {"aGk=\n", std::nullopt},
      {"aG-_", std::nullopt},  // URL-safe alphabet
  };
  for (const auto& c : cases) EXPECT_EQ(decode_base64(c.text), c.bytes) << c.text;
  // Base64 that decodes fine but to bytes that are not text, here 0xff 0xfe, is refused by the
  // text form.
  EXPECT_FALSE(decode_base64_text(base64("\xff\xfe")));
}

class MinisignVerify : public ::testing::Test {
 protected:
  // pubkey_base64 holds the key file Base64-encoded, as an update offer carries it;
  // verify_minisign takes the decoded file.
  static std::string public_key_file(const MinisignKey& k) { return *decode_base64(k.pubkey_base64()); }

  // key signs the cases; other is a second key, whose public key must not accept key's signatures.
  const MinisignKey* key = &test::release_key();
  const MinisignKey* other = &test::other_key();
};

// Replaces line `index` of a signature file.
std::string with_line(const std::string& file, std::size_t index, const std::string& line) {
  auto lines = minisign_lines(file);
  std::string out;
  // Every line, the last included, gets its newline back, so an unchanged index gives the file's
  // lines in their order.
  for (std::size_t i = 0; i < lines.size(); ++i) out += std::string(i == index ? line : lines[i]) + "\n";
  return out;
}

TEST_F(MinisignVerify, AcceptsBothSignatureKindsAndRejectsTampering) {
  const std::string data = "installer bytes\x01\x02";
  // The third argument true in the next line makes the legacy kind; without it the signature is
  // prehashed.
  const std::string prehashed = key->signature_file(data, "timestamp:1\tfile:a.deb");
  const std::string legacy = key->signature_file(data, "legacy kind", true);
  const std::string signature_line(minisign_lines(prehashed)[1]);
  const std::string bad_algorithm =
      "RX" + signature_line.substr(2);  // "Ed"/"ED" become another algorithm name (same length in Base64)
  // The same file with CRLF line ends, which verification is expected to accept.
  const std::string crlf = test::with_crlf(prehashed);

  struct Case {
    const char* name;
    std::string data, signature, key;
    // nullopt for acceptance, otherwise the exact error message expected.
    std::optional<std::string> error;
  } cases[] = {
      {"prehashed", data, prehashed, public_key_file(*key), std::nullopt},
      {"legacy", data, legacy, public_key_file(*key), std::nullopt},
      {"carriage returns", data, crlf, public_key_file(*key), std::nullopt},
      {"other data", data + "x", prehashed, public_key_file(*key), "The signature verification failed"},
      {"other key", data, prehashed, public_key_file(*other),
       "The signature was created with a different key than the one provided"},
      {"edited trusted comment", data, with_line(prehashed, 2, "trusted comment: timestamp:1\tfile:b.deb"),
       public_key_file(*key), "The signature verification failed"},
      {"no trusted comment prefix", data, with_line(prehashed, 2, "comment: x"), public_key_file(*key),
       "Invalid encoding in minisign data"},
      {"signature line not Base64", data, with_line(prehashed, 1, "!!!!"), public_key_file(*key),
       "Invalid encoding in minisign data"},
      {"short file", data, "untrusted comment: x\n", public_key_file(*key), "Invalid encoding in minisign data"},
      {"unknown algorithm", data, with_line(prehashed, 1, bad_algorithm), public_key_file(*key),
       "This signature algorithm is not supported by this implementation"},
  };
  for (const auto& c : cases) {
    std::string comment;
    // verify_minisign returns nullopt on success and fills comment with the trusted comment it
    // read.
    EXPECT_EQ(verify_minisign(c.data, c.signature, c.key, comment), c.error) << c.name;
    if (!c.error) {
      // Every accepted file carries a non-empty trusted comment, so an empty one means it was not
      // filled in.
      EXPECT_FALSE(comment.empty()) << c.name;
    }
  }
}

TEST_F(MinisignVerify, InstallerMustBeSignedForTheAnnouncedVersion) {
  const std::string data = "!<arch>\ndebian-binary   payload";
  // Builds an offer announcing the given version with the given Base64 signature and key's public
  // key; the other fields are empty, apart from the quiet install mode.
  const auto offer = [&](const std::string& version, const std::string& signature) {
    return UpdateOffer{.version = version, .download_url = "", .signature = signature, .download_timeout = {},
                       .pubkey = key->pubkey_base64(), .install_mode = "quiet", .installer_args = {}};
  };
  const std::string tampered =
      "The update was signed for version 0.2.2 but the update endpoint announced version 0.2.3. The endpoint "
      "response may have been tampered with to force installing a different release.";
  struct Case {
    const char* comment;
    const char* version;
    std::optional<std::string> error;
  } cases[] = {
      {"timestamp:1\tfile:k_0.2.3_.deb\tversion:0.2.3", "0.2.3", std::nullopt},
      {"timestamp:1\tversion:v0.2.3", "0.2.3", std::nullopt},
      {"timestamp:1\tfile:k_0.2.3_.deb", "0.2.3", std::nullopt},  // no version field: accepted
      {"timestamp:1\tfile:k_0.2.3_.deb\tversion:0.2.2", "0.2.3", tampered},
      {"version:0.2.3-rc.1", "0.2.3", std::string("The update was signed for version 0.2.3-rc.1 but the update "
                                                   "endpoint announced version 0.2.3. The endpoint response may "
                                                   "have been tampered with to force installing a different "
                                                   "release.")},
  };
  // A version: field in the signed comment must match the announced version, with v0.2.3 counting
  // as 0.2.3. A pre-release such as 0.2.3-rc.1 does not match 0.2.3.
  for (const auto& c : cases)
    EXPECT_EQ(verify_installer(data, offer(c.version, key->signature_base64(data, c.comment))), c.error) << c.comment;

  // A signature that is not Base64 gives an error, not acceptance.
  const auto not_base64 = verify_installer(data, offer("0.2.3", "not base64!"));
  ASSERT_TRUE(not_base64);
  EXPECT_TRUE(not_base64->starts_with("The signature ")) << *not_base64;
}

TEST_F(MinisignVerify, TrustedCommentOfTheLaunchersRule) {
  const std::string file = key->signature_file("x", "timestamp:1\tfile:KovaltOrska_0.2.2_x64-setup.exe");
  const std::string crlf = test::with_crlf(file);
  // The argument is the Base64 of the signature file, with whitespace around it allowed. The
  // result is the file's third line without its "trusted comment: " prefix.
  EXPECT_EQ(signature_trusted_comment(" \n" + base64(file) + "\n"), "timestamp:1\tfile:KovaltOrska_0.2.2_x64-setup.exe");
  EXPECT_EQ(signature_trusted_comment(base64(crlf)), "timestamp:1\tfile:KovaltOrska_0.2.2_x64-setup.exe");
  // Text that is not Base64, or a file too short to have a third line, gives an empty comment.
  EXPECT_EQ(signature_trusted_comment("not base64"), "");
  EXPECT_EQ(signature_trusted_comment(base64("untrusted comment: only\n")), "");
  // The comment is the signed third line only, never an earlier line that looks like one.
  EXPECT_EQ(signature_trusted_comment(base64("trusted comment: _0.2.9_\nRWQ\ntrusted comment: _0.2.0_\nx\n")), "_0.2.0_");
  EXPECT_EQ(signature_trusted_comment(base64("trusted comment: _0.2.9_\nRWQ\n")), "");
  // names_version matches the version set off by underscores in a file: field; a version: field
  // alone does not match it.
  EXPECT_TRUE(names_version("file:KovaltOrska_0.2.2_x64", "0.2.2"));
  EXPECT_FALSE(names_version("file:KovaltOrska_0.2.2_x64", "0.2.3"));
  EXPECT_FALSE(names_version("version:0.2.2", "0.2.2"));
}

}  // namespace
}  // namespace kovalt
