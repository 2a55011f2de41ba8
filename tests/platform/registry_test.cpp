// Registry strings and numbers as the launcher reads them.
#include "platform/registry.h"

#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

namespace kovalt {
namespace {

using platform::RegistryHive;

#ifdef _WIN32

// Values written through the system's own API under a key of the test's, in the 64-bit view.
class RegistryTest : public ::testing::Test {
 protected:
  // Created in HKEY_CURRENT_USER and read back below in other letter cases, which shows key names
  // match without case.
  static constexpr const wchar_t* kKey = L"Software\\KovaltOrskaPlatformTest";

  // ASSERT inside SetUp stops the test before any value is written if the key cannot be made with
  // write access in the 64-bit view.
  void SetUp() override {
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE | KEY_WOW64_64KEY, nullptr, &key_,
                              nullptr),
              ERROR_SUCCESS);
  }
  // The handle is closed before the key is deleted; the key holds only values, no subkeys.
  void TearDown() override {
    RegCloseKey(key_);
    RegDeleteKeyExW(HKEY_CURRENT_USER, kKey, KEY_WOW64_64KEY, 0);
  }
  // size is in bytes and is narrowed to DWORD as the API takes it.
  void set(const wchar_t* name, DWORD type, const void* bytes, std::size_t size) {
    ASSERT_EQ(RegSetValueExW(key_, name, 0, type, static_cast<const BYTE*>(bytes), static_cast<DWORD>(size)),
              ERROR_SUCCESS);
  }
  // Byte size is characters times sizeof(wchar_t); only the nulls written into the view are
  // stored, none are added.
  void set_text(const wchar_t* name, DWORD type, std::wstring_view text) {
    set(name, type, text.data(), text.size() * sizeof(wchar_t));
  }

  HKEY key_ = nullptr;
};

TEST_F(RegistryTest, StringsAreReadAsStoredAndOtherTypesAreAbsent) {
  using namespace std::string_view_literals;
  // Two trailing nulls are stored, and the read must drop both.
  set_text(L"Plain", REG_SZ, L"c:/program files (x86)/steam\0\0"sv);
  // An expandable string is returned as stored, with the variable not filled in.
  set_text(L"Unexpanded", REG_EXPAND_SZ, L"%APPDATA%\\Steam\0"sv);
  // A multi-string's parts come back joined by newlines, with its closing empty part dropped.
  set_text(L"Several", REG_MULTI_SZ, L"one\0two\0\0"sv);
  set_text(L"Cyrillic", REG_SZ, L"D:\\Игры\\DayZ\0"sv);
  // An unpaired UTF-16 half must not fail the read; the expectation below gives what stands in its
  // place.
  set_text(L"Unpaired", REG_SZ, L"a\xD800z\0"sv);
  const DWORD number = 76561;
  set(L"Number", REG_DWORD, &number, sizeof number);
  set(L"Bytes", REG_BINARY, "\x01\x02", 2);
  set(L"BigEndian", REG_DWORD_BIG_ENDIAN, "\x00\x00\x30\x39", 4);
  set(L"LongBigEndian", REG_DWORD_BIG_ENDIAN, "\x00\x00\x00\x00\x00\x00\x30\x39", 8);
  set(L"Quad", REG_QWORD, "\x39\x30\x00\x00\x00\x00\x00\x00", 8);

  // Key path in lower case, while the key was made in mixed case.
  const auto text = [](const char* value) {
    return platform::registry_string(RegistryHive::current_user, "software\\kovaltorskaplatformtest", value);
  };
  EXPECT_EQ(text("Plain"), "c:/program files (x86)/steam");
  EXPECT_EQ(text("Unexpanded"), "%APPDATA%\\Steam");
  EXPECT_EQ(text("Several"), "one\ntwo");
  EXPECT_EQ(text("Cyrillic"), "D:\\Игры\\DayZ");
  EXPECT_EQ(text("Unpaired"), "a\xEF\xBF\xBDz");
  // Values that are not string types read as absent, as do a missing value and a missing key.
  EXPECT_EQ(text("Number"), std::nullopt);
  EXPECT_EQ(text("Bytes"), std::nullopt);
  EXPECT_EQ(text("Missing"), std::nullopt);
  EXPECT_EQ(platform::registry_string(RegistryHive::current_user, "Software\\KovaltOrskaNoSuchKey", "Plain"),
            std::nullopt);

  // Only a 4-byte number is accepted: the big-endian DWORD reads, while an 8-byte big-endian
  // value, a QWORD and a string give nullopt.
  const auto dword = [](const char* value) {
    return platform::registry_dword(RegistryHive::current_user, "Software\\KovaltOrskaPlatformTest", value);
  };
  EXPECT_EQ(dword("Number"), 76561u);
  EXPECT_EQ(dword("BigEndian"), 12345u);
  EXPECT_EQ(dword("LongBigEndian"), std::nullopt);
  EXPECT_EQ(dword("Quad"), std::nullopt);
  EXPECT_EQ(dword("Plain"), std::nullopt);
  EXPECT_EQ(dword("Missing"), std::nullopt);
}

#else

// Steam for Linux keeps its registry as text in ~/.steam/registry.vdf.
TEST(Registry, ValuesOfTheSteamRegistryFile) {
  test::TempDir dir;
  // HOME points at the temporary folder so the lookup finds the file written below and not the
  // account's own.
  test::ScopedEnv home("HOME", dir.path().string());
  // Nested quoted names and braces, with the values three keys deep under HKCU.
  test::write_file(dir / ".steam/registry.vdf",
                   "\"Registry\"\n{\n  \"HKCU\"\n  {\n    \"Software\" { \"Valve\" { \"Steam\" {\n"
                   "      \"SteamPath\" \"/home/ivan/.local/share/Steam\"\n"
                   "      \"Language\" \"russian\"\n"
                   "      \"ActiveProcess\" { \"ActiveUser\" \"76561\" \"pid\" \"12ab\" }\n"
                   "    } } }\n  }\n}\n");
  const auto text = [](RegistryHive hive, const char* key, const char* value) {
    return platform::registry_string(hive, key, value);
  };
  EXPECT_EQ(text(RegistryHive::current_user, "Software\\Valve\\Steam", "SteamPath"), "/home/ivan/.local/share/Steam");
  // Key and value names match in any letter case.
  EXPECT_EQ(text(RegistryHive::current_user, "software\\VALVE\\steam", "language"), "russian");
  // ActiveProcess is a nested block, so asking for it as a value gives nullopt.
  EXPECT_EQ(text(RegistryHive::current_user, "Software\\Valve\\Steam", "ActiveProcess"), std::nullopt)
      << "a key is no value";
  // Only HKCU is present in the file, so the other hive has nothing.
  EXPECT_EQ(text(RegistryHive::local_machine, "Software\\Valve\\Steam", "SteamPath"), std::nullopt);
  // A nested key is reached by adding its name to the path; "76561" is read as a number.
  EXPECT_EQ(platform::registry_dword(RegistryHive::current_user, "Software\\Valve\\Steam\\ActiveProcess", "ActiveUser"),
            76561u);
  // "12ab" is not wholly a number, so no DWORD is returned.
  EXPECT_EQ(platform::registry_dword(RegistryHive::current_user, "Software\\Valve\\Steam\\ActiveProcess", "pid"),
            std::nullopt);
}

#endif

}  // namespace
}  // namespace kovalt
