// Values of the system registry as the launcher reads them. Keys are written with "\" between their parts
// and matched without regard to case.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kovalt::platform {

enum class RegistryHive { current_user, local_machine };

// A string value (multi-strings joined by line feeds, trailing NULs dropped); nothing when the key or
// value is missing or holds no text.
std::optional<std::string> registry_string(RegistryHive hive, std::string_view key, std::string_view value);

// A 32-bit number value, kept in either byte order (REG_DWORD or REG_DWORD_BIG_ENDIAN); nothing when it is
// missing or not such a number.
std::optional<std::uint32_t> registry_dword(RegistryHive hive, std::string_view key, std::string_view value);

}  // namespace kovalt::platform
