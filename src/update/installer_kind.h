// What a downloaded installer is, told by its first bytes, and how the system runs it.
#pragma once

#include "platform/installer_start.h"
#include "platform/result.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovalt {

enum class InstallerKind {
  nsis,  // Windows executable installer ("MZ")
  msi,   // Windows Installer package
  deb,   // Debian package
};

struct Installer {
  InstallerKind kind;
  std::string bytes;
};

// The installer that downloaded bytes hold for the named system ("windows", "linux"): the bytes themselves,
// or on Windows the executable or MSI package that a zip archive carries (the first in the archive's order).
// Bytes of no known kind fail with "invalid updater binary format"; an unpacked installer may hold at most
// `max_size` bytes.
platform::Result<Installer> installer_in(std::string bytes, std::string_view os, std::uint64_t max_size);

// The file extension the system recognises the kind by, with its dot.
std::string installer_extension(InstallerKind kind);

struct InstallerOptions {
  std::string install_mode;               // "quiet", "passive" or "basicUi"
  std::vector<std::string> extra_args;    // added last, unquoted
  std::optional<std::filesystem::path> system_root;  // SYSTEMROOT, where msiexec lives
  // When set, the installer starts the installed program again with these arguments (a command-line text).
  std::optional<std::string> relaunch_arguments;
};

// The program and parameters that start the installer written at `file`.
platform::InstallerCommand installer_command(InstallerKind kind, const std::filesystem::path& file,
                                             const InstallerOptions& options);

}  // namespace kovalt
