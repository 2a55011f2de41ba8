/*
 * Answers the page's update check: a failure report left by the last install wins, then the
 * endpoints are chosen and a release newer than the running version is looked up, and a release
 * whose signature's trusted comment lacks its version is refused. An accepted release is stored as
 * the offer that upd_install later takes, together with the updater's key, the install mode and
 * the installer's target folder.
 */
#include "update/upd_check.h"

#include "host/error_log.h"
#include "platform/executable_path.h"
#include "platform/utf8_path.h"
#include "update/failed_update.h"
#include "update/pending_update.h"
#include "update/release_check.h"
#include "update/signature_comment.h"
#include "update/update_endpoints.h"

#include <chrono>

namespace kovalt {

namespace {

// Fifteen minutes for the whole installer download, handed on through the offer.
constexpr std::chrono::seconds kDownloadTimeout{900};
constexpr const char* kLogContext = "update check";

// Logs the error and answers null, the same reply as "no update", so the page shows nothing.
CommandResult failed(const std::string& error) {
  log_error(kLogContext, error);
  return nlohmann::json(nullptr);
}

// The NSIS switch that installs into the running launcher's folder (read only last and unquoted).
std::vector<std::string> installer_args() {
  const auto exe = platform::executable_path();
  // Without a known folder the installer gets no extra switch and picks its own.
  if (!exe || !exe->has_parent_path()) return {};
  return {"/D=" + platform::utf8_of(exe->parent_path())};
}

}  // namespace

CommandResult upd_check(const AppContext& context, const Config& config) {
  if (const auto failed = take_failed_update_report()) {
    log_error("update install", failed->description());
    return ErrorText{kUpdateNotInstalled};
  }
  const UpdaterSettings& settings = context.updater;
  const auto endpoints = update_endpoints(settings, config.update);
  if (const auto* error = std::get_if<std::string>(&endpoints)) return failed(*error);
  const auto outcome =
      check_release(std::get<std::vector<std::string>>(endpoints), *parse_semver(context.identity.version));
  if (outcome.error) return failed(*outcome.error);
  // The update that just failed would fail the same way; a newer release may fare better.
  if (!outcome.release || failed_before(outcome.release->version)) return nlohmann::json(nullptr);

  const std::string version = outcome.release->version.text();
  const std::string comment = signature_trusted_comment(outcome.release->entry.signature);
  // An empty comment, from a signature that could not be read, never contains "_version_", so it
  // fails here too.
  if (!names_version(comment, version)) return failed("signature is not for " + version + ": " + comment);
  put_pending_update(UpdateOffer{
      .version = version,
      .download_url = outcome.release->entry.url,
      .signature = outcome.release->entry.signature,
      .download_timeout = kDownloadTimeout,
      .pubkey = settings.pubkey,
      .install_mode = settings.install_mode,
      .installer_args = installer_args(),
  });
  return nlohmann::json(version);
}

}  // namespace kovalt
