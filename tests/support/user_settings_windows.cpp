// A test process gets registry keys of its own: HKEY_CURRENT_USER (and, while a test writes machine values,
// HKEY_LOCAL_MACHINE) are redirected to keys under the real user's Software\KovaltOrskaTests\<process id>, so
// that tests running side by side in one wine prefix never see each other's values. The keys go at exit.
#include "support/user_settings.h"

#include "platform/windows/wide_text.h"

#include <windows.h>

#include <cstdlib>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace kovalt::test {

namespace {

void check(LSTATUS status, const char* what) {
  if (status != ERROR_SUCCESS) throw std::runtime_error(std::string(what) + " failed: " + std::to_string(status));
}

HKEY create_key(HKEY parent, const std::wstring& path) {
  HKEY key = nullptr;
  check(RegCreateKeyExW(parent, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        "RegCreateKeyExW");
  return key;
}

struct PrivateRegistry {
  HKEY tests = nullptr;  // the real Software\KovaltOrskaTests
  std::wstring own;      // this process's key below it
  HKEY user = nullptr;
  HKEY machine = nullptr;
};

void remove_private_registry();

// The user's Internet connection settings go along (the test prefix's user connects directly): without
// them the system would look for a proxy on the network.
void copy_connection_settings(HKEY user) {
  constexpr wchar_t kConnections[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";
  HKEY real = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kConnections, 0, KEY_READ, &real) != ERROR_SUCCESS) return;
  const HKEY own = create_key(user, kConnections);
  check(RegCopyTreeW(real, nullptr, own), "RegCopyTreeW");
  RegCloseKey(own);
  RegCloseKey(real);
}

// Made on first use; HKEY_CURRENT_USER stays redirected for the rest of the process.
PrivateRegistry& private_registry() {
  static PrivateRegistry registry;
  static std::once_flag made;
  std::call_once(made, [] {
    registry.tests = create_key(HKEY_CURRENT_USER, L"Software\\KovaltOrskaTests");
    registry.own = std::to_wstring(GetCurrentProcessId());
    RegDeleteTreeW(registry.tests, registry.own.c_str());  // left by an earlier process of the same id
    registry.user = create_key(registry.tests, registry.own + L"\\user");
    registry.machine = create_key(registry.tests, registry.own + L"\\machine");
    copy_connection_settings(registry.user);
    check(RegOverridePredefKey(HKEY_CURRENT_USER, registry.user), "RegOverridePredefKey");
    std::atexit(remove_private_registry);
  });
  return registry;
}

void remove_private_registry() {
  auto& registry = private_registry();
  RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
  RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
  RegCloseKey(registry.user);
  RegCloseKey(registry.machine);
  RegDeleteTreeW(registry.tests, registry.own.c_str());
  RegDeleteKeyW(registry.tests, registry.own.c_str());
  RegCloseKey(registry.tests);
}

HKEY root_of(platform::RegistryHive hive) {
  auto& registry = private_registry();
  return hive == platform::RegistryHive::current_user ? registry.user : registry.machine;
}

constexpr wchar_t kShellFolders[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

}  // namespace

struct ScopedAppDataDir::Saved {
  std::optional<std::wstring> appdata;
};

// The system's known-folder look-up reads the user's shell folders, and requires the folder to exist.
ScopedAppDataDir::ScopedAppDataDir(const std::filesystem::path& folder) : saved_(std::make_unique<Saved>()) {
  std::filesystem::create_directories(folder);
  const std::wstring path = std::filesystem::absolute(folder).wstring();
  const HKEY shell_folders = create_key(root_of(platform::RegistryHive::current_user), kShellFolders);
  const LSTATUS status =
      RegSetValueExW(shell_folders, L"AppData", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                     static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(shell_folders);
  check(status, "RegSetValueExW");
  if (const wchar_t* old = _wgetenv(L"APPDATA")) saved_->appdata = old;
  _wputenv_s(L"APPDATA", path.c_str());
}

ScopedAppDataDir::~ScopedAppDataDir() {
  RegDeleteKeyValueW(root_of(platform::RegistryHive::current_user), kShellFolders, L"AppData");
  _wputenv_s(L"APPDATA", saved_->appdata ? saved_->appdata->c_str() : L"");
}

void TestRegistry::store(const Name& name, const Value& value) {
  const auto& [hive, key, value_name] = name;
  if (hive == platform::RegistryHive::local_machine)
    check(RegOverridePredefKey(HKEY_LOCAL_MACHINE, root_of(hive)), "RegOverridePredefKey");
  const HKEY opened = create_key(root_of(hive), platform::windows::to_wide(key));
  LSTATUS status;
  if (const auto* text = std::get_if<std::string>(&value)) {
    const std::wstring stored = platform::windows::to_wide(*text);
    status = RegSetValueExW(opened, platform::windows::to_wide(value_name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(stored.c_str()),
                            static_cast<DWORD>((stored.size() + 1) * sizeof(wchar_t)));
  } else if (const auto* binary = std::get_if<std::vector<std::uint8_t>>(&value)) {
    status = RegSetValueExW(opened, platform::windows::to_wide(value_name).c_str(), 0, REG_BINARY, binary->data(),
                            static_cast<DWORD>(binary->size()));
  } else {
    const auto [number, big_endian] = std::get<Dword>(value);
    const BYTE bytes[4] = {static_cast<BYTE>(number), static_cast<BYTE>(number >> 8), static_cast<BYTE>(number >> 16),
                           static_cast<BYTE>(number >> 24)};
    const BYTE reversed[4] = {bytes[3], bytes[2], bytes[1], bytes[0]};
    status = RegSetValueExW(opened, platform::windows::to_wide(value_name).c_str(), 0,
                            big_endian ? REG_DWORD_BIG_ENDIAN : REG_DWORD, big_endian ? reversed : bytes, sizeof bytes);
  }
  RegCloseKey(opened);
  check(status, "RegSetValueExW");
  values_[name] = value;
}

void TestRegistry::set_binary(platform::RegistryHive hive, const std::string& key, const std::string& name,
                              const std::vector<std::uint8_t>& bytes) {
  store({hive, key, name}, bytes);
}

// Machine values are only seen while a test writes them: the system itself reads HKEY_LOCAL_MACHINE too.
void TestRegistry::clear() {
  for (const auto& [name, value] : values_) {
    const auto& [hive, key, value_name] = name;
    RegDeleteKeyValueW(root_of(hive), platform::windows::to_wide(key).c_str(), platform::windows::to_wide(value_name).c_str());
  }
  values_.clear();
  RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
}

}  // namespace kovalt::test
