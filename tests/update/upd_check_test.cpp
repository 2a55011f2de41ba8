// upd_check against release documents served by a real nginx on loopback.
#include "update/failed_update.h"
#include "update/pending_update.h"
#include "update/upd_check.h"
#include "update/update_fixture.h"

#include "context/identity.h"
#include "platform/build_target.h"
#include "platform/executable_path.h"
#include "support/loopback.h"

#include <gtest/gtest.h>

namespace kovalt {
namespace {

using test::base64;
using test::write_file;

// The platform keys of this build in a release document: with its installer kind, and without.
std::string platform_key() {
  // Joins the build target's parts with hyphens, giving keys in the form of "linux-x86_64-deb",
  // the form that other_platform_key also uses.
  const auto target = platform::build_target();
  return std::string(target.os) + "-" + std::string(target.arch) + "-" + std::string(target.installer_kind);
}
// This is the shorter fallback key, such as "linux-x86_64". The "no entry for this build" case
// expects the check to try the full key first and then this one.
std::string platform_key_without_kind() {
  const auto target = platform::build_target();
  return std::string(target.os) + "-" + std::string(target.arch);
}
// The key of the other system's build.
std::string other_platform_key() {
  // Picks the key of whichever system this build is not, so that neither of this build's fallback
  // keys can match it.
  return platform::build_target().os == "windows" ? "linux-x86_64-deb" : "windows-x86_64-nsis";
}

// Answers only requests that ask for JSON, like a release host that checks its clients.
constexpr const char* kHostRules = R"(
    location /launcher/ { if ($http_accept != "application/json") { return 406; } }
    location = /none/latest.json { return 204; }
)";

// The base fixture gets kHostRules, so the loopback nginx answers 406 under /launcher/ unless the
// request's Accept header is exactly application/json.
class UpdCheck : public test::UpdateEnvTest {
 protected:
  UpdCheck() : UpdateEnvTest(kHostRules) {}

  // Publishes a release document at `path` with one platform entry.
  void publish(const std::string& path, const std::string& version, const std::string& signature,
               const std::string& platform = platform_key()) {
    // The entry's url points at the loopback host. The second test expects exactly one request in
    // all, so checking never fetches this url.
    nlohmann::json document = {{"version", version},
                               {"notes", "Fixes"},
                               {"pub_date", "2024-05-01T10:00:00Z"},
                               {"platforms", {{platform, {{"url", nginx->url("/dl/setup.deb")}, {"signature", signature}}}}}};
    // Dropping the leading slash maps "/launcher/latest.json" to home_/www/launcher/latest.json,
    // which nginx serves under the same URL path.
    write_file(home_ / "www" / path.substr(1), document.dump());
  }

  // The launcher's context with these updater settings, running as version 0.2.1.
  static AppContext context(UpdaterSettings updater) {
    // Version 0.2.1 is the baseline for the cases: 0.2.2 counts as newer, while 0.2.1 and 0.1.9
    // make no offer.
    AppContext context;
    context.identity.version = "0.2.1";
    context.updater = std::move(updater);
    return context;
  }

  // The settings endpoint on port 1 stays unused because a non-empty config.update takes its
  // place. The "no entry parses" case shows that it takes its place even when none of its entries
  // parse.
  nlohmann::json check(const std::vector<std::string>& update_list, bool insecure_allowed = true) {
    auto s = settings({"https://127.0.0.1:1/never-used.json"}, key->pubkey_base64());
    s.insecure_transport_allowed = insecure_allowed;
    Config config;
    config.update = update_list;
    const auto result = upd_check(context(s), config);
    // Failures of every kind appear only as a null reply and a log line, never as an error result.
    EXPECT_TRUE(result.ok()) << "upd_check never replies with an error";
    // The reply is the offered version string, or null when nothing is offered.
    return result.ok() ? nlohmann::json(result.value()) : nlohmann::json();
  }

  // The settings carry this key's public half, so only signatures made with this key can pass.
  const test::MinisignKey* key = &test::release_key();
};

TEST_F(UpdCheck, AcceptsOnlyReleasesWhoseSignatureNamesTheirVersion) {
  // The trusted comment holds tab-separated fields. The "signature of another version" case
  // expects this whole text to be quoted in its log line.
  const std::string comment = "timestamp:1714557600\tfile:KovaltOrska_0.2.2_amd64.deb";
  const std::string signature = key->signature_base64("installer", comment);
  // The signature file gets CRLF line endings. The expected log quotes the trusted comment "x
  // _0.2.2_" with no carriage return left in it.
  const std::string crlf_file = test::with_crlf(key->signature_file("installer", "x _0.2.2_"));
  // A genuine signature of an older release whose unsigned first line poses as a trusted comment.
  std::string forged = key->signature_file("installer", "file:KovaltOrska_0.2.0_amd64.deb");
  // Replaces the first line, the untrusted one, with text shaped like a trusted comment that names
  // 0.2.9. The log quotes only the real trusted comment, so the check reads only that one.
  forged.replace(0, forged.find('\n'), "trusted comment: _0.2.9_");

  // reply is the version string when an offer is expected, and null otherwise. log holds the exact
  // lines expected, and is empty when nothing should be logged.
  struct Case {
    const char* name;
    std::string version, signature, platform;
    nlohmann::json reply;
    std::vector<std::string> log;
  } cases[] = {
      {"newer, signed for it", "0.2.2", signature, platform_key(), "0.2.2", {}},
      {"v prefix", "v0.2.2", signature, platform_key(), "0.2.2", {}},
      {"key without installer kind", "0.2.2", signature, platform_key_without_kind(), "0.2.2", {}},
      {"signature of another version", "0.2.3", signature, platform_key(), nullptr,
       {"update check: signature is not for 0.2.3: " + comment}},
      {"signature not Base64", "0.2.2", "not base64!", platform_key(), nullptr,
       {"update check: signature is not for 0.2.2: "}},
      {"carriage returns", "0.2.3", base64(crlf_file), platform_key(), nullptr,
       {"update check: signature is not for 0.2.3: x _0.2.2_"}},
      {"untrusted comment posing as the trusted one", "0.2.9", base64(forged), platform_key(), nullptr,
       {"update check: signature is not for 0.2.9: file:KovaltOrska_0.2.0_amd64.deb"}},
      {"same version", "0.2.1", signature, platform_key(), nullptr, {}},
      {"older version", "0.1.9", signature, platform_key(), nullptr, {}},
      {"pre-release of the running version", "0.2.1-rc.1", signature, platform_key(), nullptr, {}},
      {"no entry for this build", "0.2.2", signature, other_platform_key(), nullptr,
       {"update check: None of the fallback platforms `[\"" + platform_key() + "\", \"" + platform_key_without_kind() +
        "\"]` were found in the response `platforms` object"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both the log and the pending slot are reset before each case, so a line or offer left by one
    // case cannot satisfy the next.
    clear_log();
    take_pending_update();
    publish("/launcher/latest.json", c.version, c.signature, c.platform);
    EXPECT_EQ(check({nginx->url("/launcher/latest.json")}), c.reply);
    EXPECT_EQ(log_lines(), c.log);
    // The pending slot holds an offer exactly when the reply is a version.
    EXPECT_EQ(take_pending_update().has_value(), c.reply.is_string());
  }
}

// Checks that the offer keeps the document's url and signature alongside the settings' pubkey, a
// 900-second download timeout, quiet mode, and a /D= argument naming the running executable's
// folder.
TEST_F(UpdCheck, TheAcceptedOfferCarriesWhatTheInstallNeeds) {
  const std::string signature = key->signature_base64("installer", "file:KovaltOrska_0.2.2_amd64.deb");
  publish("/launcher/latest.json", "0.2.2", signature);
  ASSERT_EQ(check({nginx->url("/launcher/latest.json")}), "0.2.2");
  const auto offer = take_pending_update();
  ASSERT_TRUE(offer);
  EXPECT_EQ(offer->version, "0.2.2");
  EXPECT_EQ(offer->download_url, nginx->url("/dl/setup.deb"));
  EXPECT_EQ(offer->signature, signature);
  EXPECT_EQ(offer->download_timeout, std::chrono::seconds(900));
  EXPECT_EQ(offer->pubkey, key->pubkey_base64());
  EXPECT_EQ(offer->install_mode, "quiet");
  EXPECT_EQ(offer->installer_args, std::vector<std::string>{"/D=" + platform::executable_path()->parent_path().string()});
  // take_pending_update empties the slot, so a second call returns nothing.
  EXPECT_FALSE(take_pending_update()) << "the slot is emptied by taking";

  // The updater asks for JSON (the host answers others with 406) under its own name.
  const auto requests = nginx->requests();
  // The single request is the document fetch. Its status of 200 shows the Accept header was
  // application/json, since any other value gets a 406.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0],
            std::string("GET /launcher/latest.json 200 range=- steam=- agent=kovalt-launcher/") + identity::version);
}

TEST_F(UpdCheck, ALaterAcceptedCheckReplacesTheOffer) {
  // The signed bytes are only "a", yet the check accepts the offer, since the trusted comment
  // names the version.
  publish("/launcher/latest.json", "0.2.2", key->signature_base64("a", "_0.2.2_"));
  ASSERT_EQ(check({nginx->url("/launcher/latest.json")}), "0.2.2");
  publish("/launcher/latest.json", "0.2.3", key->signature_base64("b", "_0.2.3_"));
  ASSERT_EQ(check({nginx->url("/launcher/latest.json")}), "0.2.3");
  // The second accepted check replaces the first offer rather than adding to it.
  EXPECT_EQ(take_pending_update()->version, "0.2.3");
}

TEST_F(UpdCheck, AfterAnUpdateThatDidNotGoInThePlayerIsToldOnceAndOnlyANewerReleaseIsOffered) {
  // The installer started this launcher again: the launcher it was to replace was still running.
  note_failed_update(
      read_launcher_arguments("--update-failed=0.2.3 --update-failed-because=launcher-running").failed_update);
  // Built once, so that check_once can repeat the same check against a document that changes
  // between calls.
  auto s = settings({"https://127.0.0.1:1/never-used.json"}, key->pubkey_base64());
  s.insecure_transport_allowed = true;
  Config config;
  config.update = {nginx->url("/launcher/latest.json")};
  const auto check_once = [&] { return upd_check(context(s), config); };
  publish("/launcher/latest.json", "0.2.3", key->signature_base64("a", "_0.2.3_"));
  clear_log();
  // The first check after a noted failure returns the failure as an error and logs its cause. It
  // makes no offer even for 0.2.3, which is newer than 0.2.1.
  const auto first = check_once();
  ASSERT_FALSE(first.ok());
  EXPECT_EQ(first.error(), "Не вышло обновить лаунчер");
  EXPECT_EQ(log_lines(),
            std::vector<std::string>{"update install: the installer of 0.2.3 found the launcher still running"});
  EXPECT_FALSE(take_pending_update());

  // A page reloaded meanwhile asks again: no second error, and no offer that would fail the same way.
  for (const char* version : {"0.2.3", "0.2.2"}) {
    // Later checks give neither an error nor an offer, for the failed 0.2.3 and for the older
    // 0.2.2 alike.
    publish("/launcher/latest.json", version, key->signature_base64("a", std::string("_") + version + "_"));
    const auto again = check_once();
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(nlohmann::json(again.value()), nullptr) << version;
    EXPECT_FALSE(take_pending_update()) << version;
  }
  // 0.2.4 is newer than the failed 0.2.3, so it is offered again.
  publish("/launcher/latest.json", "0.2.4", key->signature_base64("a", "_0.2.4_"));
  const auto newer = check_once();
  ASSERT_TRUE(newer.ok()) << newer.error();
  EXPECT_EQ(nlohmann::json(newer.value()), "0.2.4");
  EXPECT_EQ(take_pending_update()->version, "0.2.4");
  // The fixture's TearDown does not reset the noted failure, so the test resets it itself.
  note_failed_update(std::nullopt);
}

TEST_F(UpdCheck, EndpointsFromTheConfigurationAndTheirFailures) {
  publish("/launcher/latest.json", "0.2.2", key->signature_base64("a", "_0.2.2_"));
  const auto target = platform::build_target();
  // This is the path that the "placeholders" case expands to: os, arch and installer kind, then
  // the running version 0.2.1.
  publish("/launcher/" + std::string(target.os) + "/" + std::string(target.arch) + "/" +
              std::string(target.installer_kind) + "/0.2.1/latest.json",
          "0.2.2", key->signature_base64("a", "_0.2.2_"));
  // The file is cut off mid-object, so it cannot parse as JSON.
  write_file(home_ / "www" / "launcher" / "broken.json", "{\"version\": ");
  const std::string good = nginx->url("/launcher/latest.json");
  const std::string missing = nginx->url("/launcher/missing.json");
  // Nothing listens on loopback port 1, so connecting to it fails.
  const std::string refused = "http://127.0.0.1:1/latest.json";
  // A host that takes the connection and never answers (nobody accepts it; the system holds it).
  int silent_port = 0;
  // listen_on_loopback fills silent_port. Connections are queued but never read, so the request
  // waits until its timeout.
  const auto silent = test::listen_on_loopback(silent_port);
  const std::string silent_url = "http://127.0.0.1:" + std::to_string(silent_port) + "/latest.json";
  // A document that reads, but after a megabyte of padding.
  nlohmann::json padded_document = {{"version", "0.2.2"}, {"platforms", nlohmann::json::object()}};
  // 1 << 20 is 1048576 spaces, which already reaches the limit in the "oversized" log line before
  // the document's own bytes are added.
  write_file(home_ / "www" / "launcher" / "padded.json", std::string(1 << 20, ' ') + padded_document.dump());
  // 100000 levels of arrays, far past the 128-level limit named in the expected log.
  write_file(home_ / "www" / "launcher" / "deep.json",
             R"({"version": "0.2.2", "platforms": {"linux-x86_64": )" + std::string(100000, '[') +
                 std::string(100000, ']') + "}}");

  struct Case {
    const char* name;
    std::vector<std::string> update;
    bool insecure_allowed;
    nlohmann::json reply;
    std::string log_prefix;  // of the one expected log line; empty: nothing logged
  } cases[] = {
      {"only the second entry parses", {"not a url", good}, true, "0.2.2", ""},
      {"no entry parses", {"not a url", "::"}, true, nullptr, "update check: Updater does not have any endpoints set."},
      {"plain HTTP refused", {good}, false, nullptr,
       "update check: The configured updater endpoint must use a secure protocol like `https`."},
      {"a failing endpoint is passed over", {missing, good}, true, "0.2.2", ""},
      {"placeholders", {nginx->url("/launcher/{{target}}/{{arch}}/{{bundle_type}}/{{current_version}}/latest.json")},
       true, "0.2.2", ""},
      {"no update (204) ends the check", {nginx->url("/none/latest.json"), good}, true, nullptr, ""},
      {"no endpoint gave a document", {missing}, true, nullptr,
       "update check: Could not fetch a valid release JSON from the remote"},
      {"the last error counts, not a later status", {refused, missing}, true, nullptr,
       "update check: Couldn't connect to server"},
      {"a document that does not read", {nginx->url("/launcher/broken.json")}, true, nullptr,
       "update check: the release document is not JSON"},
      {"a silent host is passed over", {silent_url, good}, true, "0.2.2", ""},
      {"a silent host alone", {silent_url}, true, nullptr, "update check: Timeout was reached"},
      {"a document nested 100000 deep", {nginx->url("/launcher/deep.json")}, true, nullptr,
       "update check: the release document is not JSON: it is nested deeper than 128 levels"},
      {"an oversized document", {nginx->url("/launcher/padded.json")}, true, nullptr,
       "update check: the response is longer than 1048576 bytes"},
  };
  // Cases such as "a failing endpoint is passed over" show that endpoints are tried in order until
  // one gives a document. A 204 ends the search, and the log keeps the first failure (refused)
  // rather than the later 404.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clear_log();
    take_pending_update();
    EXPECT_EQ(check(c.update, c.insecure_allowed), c.reply);
    const auto log = log_lines();
    if (c.log_prefix.empty()) {
      // gtest evaluates log.front() only when the expectation fails, which is when log is not
      // empty.
      EXPECT_TRUE(log.empty()) << log.front();
    } else {
      ASSERT_EQ(log.size(), 1u);
      EXPECT_TRUE(log[0].starts_with(c.log_prefix)) << log[0];
    }
  }
  // The listening socket stays open through every case so that the silent host keeps holding
  // connections.
  test::close_socket(silent);
}

TEST_F(UpdCheck, WithoutConfiguredEntriesTheSettingsEndpointsServe) {
  publish("/launcher/latest.json", "0.2.2", key->signature_base64("a", "_0.2.2_"));
  // With an empty Config, the settings endpoints are used. The unparseable first entry is skipped
  // and the second one answers.
  auto s = settings({"not a url", nginx->url("/launcher/latest.json")}, key->pubkey_base64());
  EXPECT_EQ(nlohmann::json(upd_check(context(s), Config{}).value()), "0.2.2");
}

}  // namespace
}  // namespace kovalt
