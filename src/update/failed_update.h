// An update that its installer could not put in: the installer put the launcher back as it was and started
// it again with a switch that names the version, and after it one that names the step that failed. The
// player hears of it once, and that version is not offered again while this launcher runs; the next start
// tries it again, since whatever held the launcher's files may be gone by then.
#pragma once

#include "update/semver.h"

#include <optional>
#include <string>
#include <string_view>

namespace kovalt {

// The switch that the installer puts first on the launcher's command line, followed by the version.
inline constexpr std::string_view kUpdateFailedSwitch = "--update-failed=";
// The switch that follows it, with the installer's word for the step that failed. The version stands alone
// before it, as launchers that do not know this switch read it.
inline constexpr std::string_view kUpdateFailedBecauseSwitch = "--update-failed-because=";
// What the player is told when an update could not replace the launcher's files.
inline constexpr char kUpdateNotInstalled[] = "Не вышло обновить лаунчер";

struct FailedUpdate {
  SemVer version;
  std::string step;  // the installer's word for the step that failed; empty when it named none

  // What went wrong, for the error log: "the installer of 0.2.3 could not …".
  std::string description() const;
};

struct LauncherArguments {
  std::optional<FailedUpdate> failed_update = std::nullopt;  // what the switches name
  std::string passed_on;                                     // the rest, for the launcher a later update starts
};

LauncherArguments read_launcher_arguments(std::string_view arguments);

// Records at start which update failed (nothing: none); the player has not been told yet.
void note_failed_update(std::optional<FailedUpdate> update);
// The failed update the first time it is asked for, then nothing.
std::optional<FailedUpdate> take_failed_update_report();
// Whether a release of `version` is the failed update or older than it.
bool failed_before(const SemVer& version);

}  // namespace kovalt
