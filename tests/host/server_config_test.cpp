/*
 * Checks that load_server_config_from merges a server.json over a built-in Config record. A
 * parameterised suite writes each case's bytes into a temporary folder, builds the expected record
 * and compares. Three outcomes occur: a file that cannot be read, parsed as one UTF-8 JSON object
 * or otherwise accepted whole leaves the built-in record; accepted members replace their fields; a
 * member of the wrong type or an invalid mod gives a default-constructed, all-empty Config.
 * Separate tests cover a folder, an oversized file and a pipe in the file's place, and the
 * executable-relative loader.
 */
#include "host/server_config.h"

#include "deployment.h"
#include "host/document_limits.h"
#include "support/large_files.h"
#include "support/temp_dir.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <sys/stat.h>

namespace kovalt {

// Readable failures: the record as JSON.
void PrintTo(const Config& c, std::ostream* out) {
  nlohmann::json mods = nlohmann::json::array();
  // Each mod prints as a three-element array of dir, workshop and seed, so a failing comparison
  // shows which field differs.
  for (const auto& m : c.mods) mods.push_back({m.dir, m.workshop, m.seed});
  *out << nlohmann::json{{"name", c.name}, {"host", c.host}, {"port", c.port}, {"query", c.query},
                         {"discord", c.discord}, {"site", c.site}, {"manifest", c.manifest}, {"status", c.status},
                         {"news", c.news}, {"tz", c.tz}, {"restarts", c.restarts}, {"mods", mods},
                         {"update", c.update}}.dump();
}

namespace {

Config built_in() {
  const std::string storage = std::string("http://") + deployment::storage_host;
  Config config;
  config.name = "KOVALT ORSKA";
  config.host = deployment::server_host;
  config.port = 2302;
  config.query = 27016;
  config.discord = deployment::discord_url;
  config.site = deployment::site_url;
  config.manifest = storage + "/build/manifest.json";
  config.status = storage + "/status";
  config.tz = 3.0;
  config.restarts = {"00:00", "04:00", "08:00", "12:00", "16:00", "20:00"};
  config.mods = {{"@CF", "", "1559212036"},
                 {"@VPPAdminTools", "", "1828439124"},
                 {"@KovaltOrska", "", deployment::own_mod_workshop_id}};
  return config;
}

// A null expect stands for cases the loader rejects into the empty record. These include a port
// outside 0 to 65535, or written with a fraction, exponent, text or null. They also include tz as
// text, news as null, and update other than an array of strings. Mods fail when not an array, or
// when an entry is neither a 1 to 3 string array nor an object with a string dir and string
// fields. A mod also fails when its dir is not one plain folder name: empty, "." or "..", a
// separator, drive, ";", control character, device name, "sync.lock" in any case, or a trailing
// dot.
struct Case {
  const char* what;
  std::optional<std::string> file;            // server.json's bytes; nothing: no file
  std::function<void(Config&)> expect;        // applied to the built-in record; empty: the all-empty record
};

// Any number of these UTF-8 byte-order marks at the very start are skipped. One after white space
// or inside the text makes the file unreadable.
const std::string kBom = "\xEF\xBB\xBF";

// Prints only the description, keeping gtest's parameter listings short.
void PrintTo(const Case& c, std::ostream* out) { *out << c.what; }

class ServerConfigTest : public ::testing::TestWithParam<Case> {};

TEST_P(ServerConfigTest, MergesTheFileOverTheBuiltInRecord) {
  test::TempDir dir;
  const auto server_json = dir / "server.json";
  // No file is written when the case has no bytes, so "no file" tests a missing path.
  if (GetParam().file) test::write_file(server_json, *GetParam().file);
  Config expected;
  // Expected stays the default-constructed record unless the case gives an edit to apply to the
  // built-in one.
  if (GetParam().expect) {
    expected = built_in();
    GetParam().expect(expected);
  }
  EXPECT_EQ(load_server_config_from(server_json), expected);
}

// Used where the file is ignored as a whole. That covers a syntax error, a comment, a trailing
// comma, content after the object, a non-object, invalid UTF-8, UTF-16 or nesting too deep: 127
// arrays under the object pass, 128 don't. Keys are case-sensitive, unknown keys are ignored, and
// a repeated key keeps its later value.
const auto unchanged = [](Config&) {};

INSTANTIATE_TEST_SUITE_P(
    Cases, ServerConfigTest,
    ::testing::Values(
        Case{"no file", std::nullopt, unchanged},
        Case{"empty object", "{}", unchanged},
        Case{"one port", R"({"port": 2402})", [](Config& c) { c.port = 2402; }},
        Case{"ports at their limits", R"({"port": 0, "query": 65535})", [](Config& c) { c.port = 0, c.query = 65535; }},
        Case{"port above range", R"({"port": 70000})", nullptr},
        Case{"negative port", R"({"port": -1})", nullptr},
        Case{"port with a fraction", R"({"port": 2302.0})", nullptr},
        Case{"port with an exponent", R"({"port": 2302e0})", nullptr},
        Case{"port as text", R"({"port": "2302"})", nullptr},
        Case{"query as null", R"({"query": null})", nullptr},
        Case{"fractional tz", R"({"tz": 3.5})", [](Config& c) { c.tz = 3.5; }},
        Case{"negative tz", R"({"tz": -2})", [](Config& c) { c.tz = -2.0; }},
        Case{"tz as text", R"({"tz": "3"})", nullptr},
        Case{"news as null", R"({"news": null})", nullptr},
        Case{"news text", R"({"news": "Вайп в пятницу"})", [](Config& c) { c.news = "Вайп в пятницу"; }},
        Case{"empty mods replace the built-in ones", R"({"mods": []})", [](Config& c) { c.mods.clear(); }},
        Case{"mod as a one-element array", R"({"mods": [["@A"]]})", [](Config& c) { c.mods = {{"@A", "", ""}}; }},
        Case{"mod as a full array", R"({"mods": [["@A", "11", "22"], ["@B"]]})",
             [](Config& c) { c.mods = {{"@A", "11", "22"}, {"@B", "", ""}}; }},
        // A mod folder is one plain folder name: anything else could make the check work outside it.
        Case{"mod as an empty array", R"({"mods": [["@A"], []]})", nullptr},
        Case{"mod folder empty", R"({"mods": [{"dir": ""}]})", nullptr},
        Case{"mod folder .", R"({"mods": [["@A"], ["."]]})", nullptr},
        Case{"mod folder ..", R"({"mods": [{"dir": ".."}]})", nullptr},
        Case{"mod folder with a slash", R"({"mods": [{"dir": "@A/addons"}]})", nullptr},
        Case{"mod folder with a backslash", R"({"mods": [{"dir": "..\\@A"}]})", nullptr},
        Case{"mod folder with a drive", R"({"mods": [{"dir": "C:@A"}]})", nullptr},
        // A ";" would split the game's -mod argument, a NUL cut its command line short.
        Case{"mod folder with a semicolon", R"({"mods": [{"dir": "@A;@B"}]})", nullptr},
        Case{"mod folder with a NUL", R"({"mods": [{"dir": "@A\u0000x"}]})", nullptr},
        Case{"mod folder with a tab", R"({"mods": [{"dir": "@A\tx"}]})", nullptr},
        Case{"mod folder with a C1 control character", R"({"mods": [{"dir": "@A\u0085"}]})", nullptr},
        Case{"mod folder named as a device", R"({"mods": [{"dir": "PRN"}]})", nullptr},
        Case{"mod folder named as the console", R"({"mods": [{"dir": "CONOUT$.mod"}]})", nullptr},
        Case{"mod folder named as the build check's lock", R"({"mods": [{"dir": "sync.lock"}]})", nullptr},
        Case{"mod folder named as the lock in capitals", R"({"mods": [{"dir": "SYNC.Lock"}]})", nullptr},
        Case{"mod folder with a trailing dot", R"({"mods": [{"dir": "@A."}]})", nullptr},
        Case{"mod folder with dots in its name", R"({"mods": [{"dir": "@A.b..c"}]})",
             [](Config& c) { c.mods = {{"@A.b..c", "", ""}}; }},
        Case{"mod array with four elements", R"({"mods": [["@A", "1", "2", "3"]]})", nullptr},
        Case{"mod array holding a number", R"({"mods": [["@A", 1]]})", nullptr},
        Case{"mod as a bare string", R"({"mods": ["@A"]})", nullptr},
        Case{"mod as null", R"({"mods": [null]})", nullptr},
        Case{"mods as an object", R"({"mods": {"dir": "@A"}})", nullptr},
        Case{"mod object with an extra member", R"({"mods": [{"dir": "@A", "extra": 5}]})",
             [](Config& c) { c.mods = {{"@A", "", ""}}; }},
        Case{"mod object with a workshop id", R"({"mods": [{"dir": "@W", "workshop": "123"}, {"dir": "@W"}]})",
             [](Config& c) { c.mods = {{"@W", "123", ""}, {"@W", "", ""}}; }},
        Case{"mod object with a numeric seed", R"({"mods": [{"dir": "@A", "seed": 7}]})", nullptr},
        Case{"names differing in case are other keys", R"({"Name": "X", "PORT": "bad"})", unchanged},
        Case{"unknown keys of any value", R"({"extra": null, "more": [1, {}]})", unchanged},
        Case{"one byte-order mark", kBom + R"({"port": 1})", [](Config& c) { c.port = 1; }},
        Case{"several byte-order marks", kBom + kBom + kBom + R"({"port": 1})", [](Config& c) { c.port = 1; }},
        Case{"byte-order mark after white space", " " + kBom + R"({"port": 1})", unchanged},
        Case{"byte-order mark inside", R"({"port": 1,)" + kBom + R"("query": 2})", unchanged},
        Case{"a second value after the object", R"({"port": 1} {"port": 2})", unchanged},
        Case{"text after the object", R"({"port": 1} x)", unchanged},
        Case{"white space after the object", "{\"port\": 1} \t\r\n", [](Config& c) { c.port = 1; }},
        Case{"a comment", "{\"port\": 1 /* no */}", unchanged},
        Case{"a trailing comma", R"({"port": 1,})", unchanged},
        Case{"not an object", R"([{"port": 1}])", unchanged},
        Case{"not UTF-8", "{\"news\": \"\xFF\"}", unchanged},
        Case{"UTF-16 text", std::string("\xFF\xFE{\0}\0", 6), unchanged},
        Case{"a repeated key: the later counts", R"({"port": 1, "port": 2})", [](Config& c) { c.port = 2; }},
        Case{"a repeated key inside a mod", R"({"mods": [{"dir": "@A", "dir": "@B"}]})",
             [](Config& c) { c.mods = {{"@B", "", ""}}; }},
        Case{"one update URL", R"({"update": ["http://127.0.0.1/u"]})",
             [](Config& c) { c.update = {"http://127.0.0.1/u"}; }},
        Case{"update as a string", R"({"update": "http://127.0.0.1/u"})", nullptr},
        Case{"update holding a number", R"({"update": [1]})", nullptr},
        Case{"nested within the limit", R"({"port": 1, "x": )" + std::string(127, '[') + std::string(127, ']') + "}",
             [](Config& c) { c.port = 1; }},
        Case{"nested too deep", R"({"port": 1, "x": )" + std::string(128, '[') + std::string(128, ']') + "}", unchanged},
        Case{"nested 100000 deep", R"({"port": 1, "x": )" + std::string(100000, '[') + std::string(100000, ']') + "}",
             unchanged},
        Case{"restarts replaced whole", R"({"restarts": ["anything"]})", [](Config& c) { c.restarts = {"anything"}; }}),
    [](const ::testing::TestParamInfo<Case>& info) { return "case_" + std::to_string(info.index); });

// A folder at the path can't be read, and reading it falls back to the built-in record, not the
// empty one.
TEST(ServerConfig, UnreadableFileGivesTheBuiltInRecord) {
  test::TempDir dir;
  std::filesystem::create_directory(dir / "server.json");  // a folder cannot be read as a file
  EXPECT_EQ(load_server_config_from(dir / "server.json"), built_in());
}

// A sparse file one byte over the small-document limit takes no disk space. Reading it is
// measured, and staying under 1 MiB shows the length is checked before any read.
TEST(ServerConfig, AFileOverItsLimitIsIgnoredUnread) {
  test::TempDir dir;
  test::make_sparse_file(dir / "server.json", document_limits::kSmallDocument + 1);
  Config config;
  const auto read = test::bytes_read_during([&] { config = load_server_config_from(dir / "server.json"); });
  EXPECT_EQ(config, built_in());
  EXPECT_LT(read, 1u << 20);
}

#ifndef _WIN32  // Windows has no named pipes in the file system
TEST(ServerConfig, APipeInPlaceOfTheFileIsNotWaitedFor) {
  test::TempDir dir;
  // With no writer, a blocking read-side open would wait for good. The test passes only if the
  // loader gives the built-in record instead.
  ASSERT_EQ(mkfifo((dir / "server.json").c_str(), 0600), 0);  // nobody ever writes into it
  EXPECT_EQ(load_server_config_from(dir / "server.json"), built_in());
}
#endif

TEST(ServerConfig, WithoutAFileBesideTheExecutableIsTheBuiltInRecord) {
  // The test program's folder holds no server.json.
  EXPECT_EQ(load_server_config(), built_in());
}

}  // namespace
}  // namespace kovalt
