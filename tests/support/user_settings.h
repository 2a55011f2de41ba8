// The per-user settings that the launcher reads from the system, pointed at a test's own for its life:
// the application-data folder, and the registry values that Steam keeps.
#pragma once

#include "platform/registry.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

namespace kovalt::test {

// The application-data folder is `folder` while the object lives (Linux: $XDG_DATA_HOME; Windows: the
// roaming application-data folder of the test's own registry, and %APPDATA%).
class ScopedAppDataDir {
 public:
  explicit ScopedAppDataDir(const std::filesystem::path& folder);
  ~ScopedAppDataDir();
  ScopedAppDataDir(const ScopedAppDataDir&) = delete;
  ScopedAppDataDir& operator=(const ScopedAppDataDir&) = delete;

 private:
  struct Saved;
  std::unique_ptr<Saved> saved_;
};

// Registry values written for a test. Windows: into the test process's own registry keys, which stand in for
// HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE; Linux: into <home>/.steam/registry.vdf, the text file in which
// Steam for Linux keeps them (every value as text). Starts empty; the values go when the object does.
class TestRegistry {
 public:
  explicit TestRegistry(const std::filesystem::path& home);
  ~TestRegistry();
  TestRegistry(const TestRegistry&) = delete;
  TestRegistry& operator=(const TestRegistry&) = delete;

  void set_string(platform::RegistryHive hive, const std::string& key, const std::string& name,
                  const std::string& text);
  // A 32-bit number, as REG_DWORD or, when `big_endian`, as REG_DWORD_BIG_ENDIAN (Linux keeps it as text).
  void set_dword(platform::RegistryHive hive, const std::string& key, const std::string& name, std::uint32_t number,
                 bool big_endian = false);
#ifdef _WIN32
  // Bytes as REG_BINARY: settings of Windows' own, which Steam's registry file on Linux has no place for.
  void set_binary(platform::RegistryHive hive, const std::string& key, const std::string& name,
                  const std::vector<std::uint8_t>& bytes);
#endif
  // Removes every value written so far.
  void clear();

 private:
  struct Dword {
    std::uint32_t number;
    bool big_endian;
  };
  using Value = std::variant<std::string, Dword, std::vector<std::uint8_t>>;
  using Name = std::tuple<platform::RegistryHive, std::string, std::string>;
  void store(const Name& name, const Value& value);

  std::filesystem::path home_;
  std::map<Name, Value> values_;
};

}  // namespace kovalt::test
