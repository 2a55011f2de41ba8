/*
 * Tells an installer's kind from the leading bytes of a download, unwrapping a zip on Windows
 * first, and builds the command that starts it. installer_in checks for a zip, lets find_zip_file
 * pick the first member whose name ends in .exe or .msi, then classifies the resulting bytes with
 * installer_kind. installer_command assembles per-kind parameters and joins them with joined,
 * which skips empty parts.
 */
#include "update/installer_kind.h"

#include "platform/utf8_path.h"
#include "update/zip_archive.h"

#include <cctype>

namespace kovalt {

namespace {

// Compared only as a prefix of the download; its length is given explicitly rather than found by a
// terminating zero.
constexpr std::string_view kMsiMagic("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
// An ar archive whose first member is debian-binary.
constexpr std::string_view kDebMagic = "!<arch>\ndebian-binary   ";

// An MSI property value in double quotes, its own quotes doubled.
std::string msi_quoted(std::string_view value) {
  std::string quoted = "\"";
  // Each double quote becomes two, so a value a"b turns into "a""b" inside the outer quotes.
  for (const char c : value) quoted += c == '"' ? std::string(2, c) : std::string(1, c);
  return quoted + '"';
}

std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  // Empty parts are dropped, so an NSIS run in basicUi mode, whose mode switch is empty, gets no
  // doubled space.
  for (const auto& part : parts)
    if (!part.empty()) text += (text.empty() ? "" : " ") + part;
  return text;
}

std::optional<InstallerKind> installer_kind(std::string_view bytes, std::string_view os) {
  // Only Windows accepts NSIS and MSI, and only Linux accepts deb; any other system name, or bytes
  // of another kind, gives nothing.
  if (os == "windows") {
    if (bytes.starts_with("MZ")) return InstallerKind::nsis;
    if (bytes.starts_with(kMsiMagic)) return InstallerKind::msi;
  }
  if (os == "linux" && bytes.starts_with(kDebMagic)) return InstallerKind::deb;
  return std::nullopt;
}

bool is_zip(std::string_view bytes) {
  return bytes.starts_with("PK\x03\x04") || bytes.starts_with("PK\x05\x06") || bytes.starts_with("PK\x07\x08");
}

bool names_windows_installer(std::string_view name) {
  // Names shorter than four characters are compared whole and so never match. The suffix is
  // lowered, so .EXE and .Msi count too.
  std::string lower(name.substr(name.size() < 4 ? 0 : name.size() - 4));
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower == ".exe" || lower == ".msi";
}

platform::Failure invalid_format() { return {"invalid updater binary format"}; }

}  // namespace

platform::Result<Installer> installer_in(std::string bytes, std::string_view os, std::uint64_t max_size) {
  // Only Windows downloads are unpacked; a zip served to Linux falls through and fails as an
  // unknown format.
  if (os == "windows" && is_zip(bytes)) {
    auto file = find_zip_file(bytes, names_windows_installer, max_size);
    // A read error of the archive is passed on as it is, while a readable archive without a match
    // gets its own message.
    if (!file) return platform::Failure{file.error()};
    if (!*file) return platform::Failure{"the zip archive holds no .exe or .msi installer"};
    // The extracted installer replaces the archive's bytes, so the kind is judged on the installer
    // itself.
    bytes = std::move((*file)->bytes);
  }
  const auto kind = installer_kind(bytes, os);
  if (!kind) return invalid_format();
  return Installer{*kind, std::move(bytes)};
}

std::string installer_extension(InstallerKind kind) {
  switch (kind) {
    case InstallerKind::nsis: return ".exe";
    case InstallerKind::msi: return ".msi";
    case InstallerKind::deb: return ".deb";
  }
  // Reached only for a value outside the enumerators, which gets an empty extension.
  return {};
}

platform::InstallerCommand installer_command(InstallerKind kind, const std::filesystem::path& file,
                                             const InstallerOptions& options) {
  const std::string& mode = options.install_mode;
  std::vector<std::string> parts;
  switch (kind) {
    case InstallerKind::nsis:
      // Quiet maps to /S, passive to /P, and any other mode to an empty switch that joined drops;
      // /UPDATE is always passed.
      parts = {mode == "quiet" ? "/S" : mode == "passive" ? "/P" : "", "/UPDATE"};
      if (options.relaunch_arguments) {
        // A visible installer leaves the start to the player.
        if (mode == "quiet" || mode == "passive") parts.push_back("/R");
        parts.insert(parts.end(), {"/ARGS", *options.relaunch_arguments});
      }
      parts.insert(parts.end(), options.extra_args.begin(), options.extra_args.end());
      return {file, joined(parts)};
    case InstallerKind::msi: {
      // The package path may hold spaces (a user's temporary folder), so it alone is quoted.
      parts = {"/i", "\"" + platform::utf8_of(file) + "\"", mode == "quiet" ? "/quiet" : mode == "passive" ? "/passive" : "/qb+",
               "/promptrestart"};
      // Extra arguments come before the relaunch properties here, whereas the NSIS list puts them
      // last.
      parts.insert(parts.end(), options.extra_args.begin(), options.extra_args.end());
      // The relaunch text is a single property value, so msi_quoted wraps it and doubles its
      // quotes.
      if (options.relaunch_arguments)
        parts.insert(parts.end(), {"AUTOLAUNCHAPP=True", "LAUNCHAPPARGS=" + msi_quoted(*options.relaunch_arguments)});
      const std::filesystem::path msiexec =
          options.system_root ? *options.system_root / "System32" / "msiexec.exe" : "msiexec.exe";
      return {msiexec, joined(parts)};
    }
    case InstallerKind::deb:
      // A Debian package is handed over as the file itself with no parameters.
      return {file, ""};
  }
  return {file, ""};
}

}  // namespace kovalt
