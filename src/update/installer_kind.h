// What a downloaded installer is, told by its first bytes, and how the system runs it.
#pragma once

#include "platform/installer_start.h"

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

// The kind, when the bytes are an installer of the named system ("windows", "linux"); nothing otherwise.
std::optional<InstallerKind> installer_kind(std::string_view bytes, std::string_view os);

// The file extension the system recognises the kind by, with its dot.
std::string installer_extension(InstallerKind kind);

struct InstallerOptions {
  std::string install_mode;               // "quiet", "passive" or "basicUi"
  std::vector<std::string> extra_args;    // added last, unquoted
  std::optional<std::filesystem::path> system_root;  // SYSTEMROOT, where msiexec lives
};

// The program and parameters that start the installer written at `file`.
platform::InstallerCommand installer_command(InstallerKind kind, const std::filesystem::path& file,
                                             const InstallerOptions& options);

}  // namespace kovalt
