// Registry values are read in the 64-bit view, so that a key such as SOFTWARE\WOW6432Node\... is found
// under that literal name, whatever the bitness of the program.
#include "platform/registry.h"

#include "platform/windows/wide_text.h"

#include <windows.h>

#include <algorithm>
#include <vector>

namespace kovalt::platform {

namespace {

struct StoredValue {
  DWORD type = REG_NONE;
  std::vector<BYTE> bytes;
};

std::optional<StoredValue> stored_value(RegistryHive hive, std::string_view key, std::string_view value) {
  HKEY root = hive == RegistryHive::current_user ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
  HKEY opened = nullptr;
  if (RegOpenKeyExW(root, windows::to_wide(key).c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &opened) != ERROR_SUCCESS)
    return std::nullopt;
  const std::wstring name = windows::to_wide(value);
  StoredValue stored;
  LSTATUS status;
  DWORD size = 0;
  // The value may grow between asking its size and reading it: ask again until it fits.
  do {
    size = std::max<DWORD>(size, 64);
    stored.bytes.resize(size);
    status = RegQueryValueExW(opened, name.c_str(), nullptr, &stored.type, stored.bytes.data(), &size);
  } while (status == ERROR_MORE_DATA);
  RegCloseKey(opened);
  if (status != ERROR_SUCCESS) return std::nullopt;
  stored.bytes.resize(size);
  return stored;
}

}  // namespace

std::optional<std::string> registry_string(RegistryHive hive, std::string_view key, std::string_view value) {
  const auto stored = stored_value(hive, key, value);
  if (!stored || (stored->type != REG_SZ && stored->type != REG_EXPAND_SZ && stored->type != REG_MULTI_SZ))
    return std::nullopt;
  std::wstring text(stored->bytes.size() / sizeof(wchar_t), L'\0');
  std::copy_n(stored->bytes.data(), text.size() * sizeof(wchar_t), reinterpret_cast<BYTE*>(text.data()));
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  if (stored->type == REG_MULTI_SZ) std::replace(text.begin(), text.end(), L'\0', L'\n');
  return windows::to_utf8(text);
}

std::optional<std::uint32_t> registry_dword(RegistryHive hive, std::string_view key, std::string_view value) {
  const auto stored = stored_value(hive, key, value);
  if (!stored || stored->bytes.size() != sizeof(std::uint32_t)) return std::nullopt;
  const bool big_endian = stored->type == REG_DWORD_BIG_ENDIAN;
  if (stored->type != REG_DWORD && !big_endian) return std::nullopt;
  std::uint32_t number = 0;
  for (int i = 0; i < 4; ++i) number = number << 8 | stored->bytes[big_endian ? i : 3 - i];
  return number;
}

}  // namespace kovalt::platform
