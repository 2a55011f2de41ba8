#include "update/failed_update.h"

#include <mutex>

namespace kovalt {

namespace {

std::mutex state_lock;
std::optional<SemVer> failed_version;
bool reported = false;

constexpr std::string_view kBlanks = " \t";

}  // namespace

LauncherArguments read_launcher_arguments(std::string_view arguments) {
  if (!arguments.starts_with(kUpdateFailedSwitch)) return {.passed_on = std::string(arguments)};
  const std::string_view rest = arguments.substr(kUpdateFailedSwitch.size());
  const std::size_t end = std::min(rest.find_first_of(kBlanks), rest.size());
  auto version = parse_semver(rest.substr(0, end));
  if (!version) return {.passed_on = std::string(arguments)};
  const std::size_t next = std::min(rest.find_first_not_of(kBlanks, end), rest.size());
  return {.failed_update = std::move(version), .passed_on = std::string(rest.substr(next))};
}

void note_failed_update(std::optional<SemVer> version) {
  std::lock_guard lock(state_lock);
  failed_version = std::move(version);
  reported = false;
}

std::optional<SemVer> take_failed_update_report() {
  std::lock_guard lock(state_lock);
  if (reported) return std::nullopt;
  reported = true;
  return failed_version;
}

bool failed_before(const SemVer& version) {
  std::lock_guard lock(state_lock);
  return failed_version && precedence(version, *failed_version) <= 0;
}

}  // namespace kovalt
