// What the update tests share: release keys and signatures made by the real minisign tool, and an
// environment whose error log, temporary folder and desktop file handlers belong to the test.
#pragma once

#include "context/app_context.h"
#include "support/nginx_server.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/user_settings.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovalt::test {

std::string base64(std::string_view bytes);
// The text with every line feed preceded by a carriage return.
std::string with_crlf(std::string_view text);

struct ZipMember {
  std::string name;
  std::string bytes;
  bool deflated = true;
};

// A real zip archive of the members, in their order, made by Python's zipfile.
std::string zip_of(const std::vector<ZipMember>& members);

// A minisign key pair without a password.
class MinisignKey {
 public:
  MinisignKey();
  // Base64 of the public key file, as the updater settings carry it.
  std::string pubkey_base64() const;
  // The signature file of `data` with this trusted comment (prehashed, or the legacy plain kind).
  std::string signature_file(const std::string& data, const std::string& trusted_comment, bool legacy = false) const;
  std::string signature_base64(const std::string& data, const std::string& trusted_comment) const {
    return base64(signature_file(data, trusted_comment));
  }

 private:
  TempDir dir_;
};

// The release key of the tests and another one, made once per test program.
const MinisignKey& release_key();
const MinisignKey& other_key();

// A test whose data folder (with the error log), temporary folder and desktop configuration live in its own
// folder ("data", "tmp", and "config" on Linux), with the pending-update slot empty at start and end, and a
// release host (nginx) serving the folder "www".
class UpdateEnvTest : public ::testing::Test {
 protected:
  // `host_rules` go into the host's server block.
  explicit UpdateEnvTest(std::string host_rules) : host_rules_(std::move(host_rules)) {}
  void SetUp() override;
  void TearDown() override;

  // The error log's lines without their time stamps ("<context>: <text>").
  std::vector<std::string> log_lines() const;
  void clear_log() const;
  // The folders the updater made under the temporary folder.
  std::vector<std::filesystem::path> update_folders() const;

  UpdaterSettings settings(std::vector<std::string> endpoints, const std::string& pubkey = "") const {
    return {.insecure_transport_allowed = true, .endpoints = std::move(endpoints), .pubkey = pubkey,
            .install_mode = "quiet"};
  }

  TempDir home_;
  std::optional<NginxServer> nginx;

 private:
  std::string host_rules_;
  std::optional<ScopedAppDataDir> app_data_;
  std::vector<std::unique_ptr<ScopedEnv>> env_;
};

}  // namespace kovalt::test
