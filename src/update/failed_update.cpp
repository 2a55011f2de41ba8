/*
 * Reads the failed-update switches off the launcher's command line and keeps the outcome in
 * process-wide state behind one mutex. read_launcher_arguments splits off the version and the
 * optional step word and hands back the rest of the text. note_failed_update stores the outcome
 * and clears the reported flag, take_failed_update_report hands it out once, and failed_before
 * compares release versions against it. All three take the same lock, so they may be called from
 * different threads.
 */
#include "update/failed_update.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace kovalt {

namespace {

std::mutex state_lock;
std::optional<FailedUpdate> failed;
// Set by the first take_failed_update_report after each note; note_failed_update resets it, so a
// newly recorded failure is reported again.
bool reported = false;

constexpr std::string_view kBlanks = " \t";

// The installer's words for the steps at which it gives up, and what each means.
struct FailedStep {
  std::string_view word;
  std::string_view meaning;
};
constexpr FailedStep kFailedSteps[] = {
    {"foreign-files", "found another program's files in the launcher's folder"},
    {"folder-not-writable", "could not write into the launcher's folder"},
    {"launcher-running", "found the launcher still running"},
    {"files-not-written", "could not write the new launcher's files"},
    {"files-not-replaced", "could not replace the launcher's files"},
};

// The first word of the text, and what follows it less the blanks in between.
std::pair<std::string_view, std::string_view> split_word(std::string_view text) {
  // find_first_of gives npos when no blank follows, and min clamps that to the length, so a lone
  // word comes back whole with an empty rest. For example, "0.2.3  --x" gives end 5 and next 7, so
  // the pair is "0.2.3" and "--x".
  const std::size_t end = std::min(text.find_first_of(kBlanks), text.size());
  const std::size_t next = std::min(text.find_first_not_of(kBlanks, end), text.size());
  return {text.substr(0, end), text.substr(next)};
}

}  // namespace

std::string FailedUpdate::description() const {
  const std::string installer = "the installer of " + version.text();
  // An empty step means the installer named none, so the text stays generic.
  if (step.empty()) return installer + " did not install it";
  for (const auto& known : kFailedSteps)
    if (known.word == step) return installer + " " + std::string(known.meaning);
  // A step word outside the table is quoted as given rather than dropped.
  return installer + " failed at the step \"" + step + "\"";
}

LauncherArguments read_launcher_arguments(std::string_view arguments) {
  // Without the leading switch, or with a version that does not parse, the whole text is passed on
  // untouched and no failure is recorded.
  if (!arguments.starts_with(kUpdateFailedSwitch)) return {.passed_on = std::string(arguments)};
  auto [version_text, rest] = split_word(arguments.substr(kUpdateFailedSwitch.size()));
  auto version = parse_semver(version_text);
  if (!version) return {.passed_on = std::string(arguments)};
  // The step starts empty and is filled only when the second switch follows the version.
  FailedUpdate update{std::move(*version), {}};
  // Installers that name no step put nothing here; the player's own arguments follow either way.
  if (rest.starts_with(kUpdateFailedBecauseSwitch)) {
    const auto [step, after] = split_word(rest.substr(kUpdateFailedBecauseSwitch.size()));
    update.step = step;
    rest = after;
  }
  return {.failed_update = std::move(update), .passed_on = std::string(rest)};
}

void note_failed_update(std::optional<FailedUpdate> update) {
  std::lock_guard lock(state_lock);
  failed = std::move(update);
  reported = false;
}

std::optional<FailedUpdate> take_failed_update_report() {
  std::lock_guard lock(state_lock);
  // Once reported, nothing comes back until note_failed_update records anew. The stored update
  // itself stays in place for failed_before.
  if (reported) return std::nullopt;
  reported = true;
  return failed;
}

bool failed_before(const SemVer& version) {
  std::lock_guard lock(state_lock);
  // Lower or equal precedence counts, so the failed version and anything older are held back while
  // a newer release is still offered. With nothing recorded the answer is false.
  return failed && precedence(version, failed->version) <= 0;
}

}  // namespace kovalt
