/*
 * Both setters pass a (hive, key, name) triple and its value to store, which keeps it in values_
 * and writes it out. The destructor clears every value, so nothing outlives the object.
 */
#include "support/user_settings.h"

namespace kovalt::test {

TestRegistry::TestRegistry(const std::filesystem::path& home) : home_(home) {}

TestRegistry::~TestRegistry() { clear(); }

void TestRegistry::set_string(platform::RegistryHive hive, const std::string& key, const std::string& name,
                              const std::string& text) {
  store({hive, key, name}, text);
}

void TestRegistry::set_dword(platform::RegistryHive hive, const std::string& key, const std::string& name,
                             std::uint32_t number, bool big_endian) {
  store({hive, key, name}, Dword{number, big_endian});
}

}  // namespace kovalt::test
