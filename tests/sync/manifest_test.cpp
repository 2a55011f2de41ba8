/*
 * Tests how one manifest entry, and a manifest's whole "files" array, become ManifestFile records
 * for the mods listed. read_manifest_file normalises the entry's path: separators, dot components,
 * and the mod folder spelled as the mod list spells it. It lowercases the hash, checks the value
 * types, and refuses paths that are unsafe or ambiguous on Windows. manifest_files applies it to
 * each element in order, then also refuses later entries that equal an earlier one in another
 * letter case, and entries that name another entry's partial file, which it logs. Each test passes
 * its JSON through the check's own reader first, and base_url is tested last.
 */
#include "sync/manifest.h"

#include "host/unicode_text.h"
#include "platform/utf8_path.h"
#include "support/temp_dir.h"
#include "support/user_settings.h"
#include "sync/json_document.h"
#include "sync/partial_file.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <simdjson.h>

namespace kovalt {
namespace {

using nlohmann::json;

// Indices 0, 1 and 2 become mod_index. Cases below show @Trader, with its second field set, owning
// no files, while @Own, with its third field set, owns them at index 2.
const std::vector<ModRef> kMods = {{"@CF", "", ""}, {"@Trader", "123", ""}, {"@Own", "", "456"}};
const std::string kHash(64, 'a');

// The value as the check reads it: written out as text and read back by the check's reader.
JsonDocument read(const json& value) { return *JsonDocument::parse(value.dump()); }

// Size and hash are parameters so that cases can give them wrong types; the asset is always
// "a.bin".
json entry(json path, json size = 12, json sha = kHash) {
  return {{"path", path}, {"asset", "a.bin"}, {"size", size}, {"sha256", sha}};
}

// An empty expected value means the entry is refused.
struct EntryCase {
  const char* label;
  json entry;
  std::optional<ManifestFile> expected;
};

class ReadManifestFile : public ::testing::TestWithParam<EntryCase> {};

TEST_P(ReadManifestFile, AcceptsOrSkipsTheEntry) {
  TextStore texts;
  EXPECT_EQ(read_manifest_file(read(GetParam().entry).root(), kMods, texts), GetParam().expected) << GetParam().label;
}

// Worked examples: ".\\@cf\\.\\a" becomes "@CF/a", with the mod folder taken in kMods' spelling.
// "ABCDEF" becomes "abcdef" and is accepted at six characters. The NUL case is 9 bytes long so the
// NUL and "/x" reach the reader. A tilde form is refused as a short name only when followed by
// digits and an extension of at most three characters, so "a~1.pbox" and "a~0" stay.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadManifestFile,
    ::testing::Values(
        EntryCase{"plain", entry("@CF/addons/cf.pbo"), ManifestFile{"@CF/addons/cf.pbo", "a.bin", kHash, 12, 0}},
        EntryCase{"backslashes", entry("@CF\\addons\\cf.pbo"),
                  ManifestFile{"@CF/addons/cf.pbo", "a.bin", kHash, 12, 0}},
        EntryCase{"mod folder as the configuration spells it", entry("@cf/a"),
                  ManifestFile{"@CF/a", "a.bin", kHash, 12, 0}},
        EntryCase{"dot components dropped", entry("@Own/./a/."), ManifestFile{"@Own/a", "a.bin", kHash, 12, 2}},
        EntryCase{"dot before the mod folder", entry(".\\@cf\\.\\a"), ManifestFile{"@CF/a", "a.bin", kHash, 12, 0}},
        EntryCase{"upper-case hash", entry("@CF/a", 0, "ABCDEF"), ManifestFile{"@CF/a", "a.bin", "abcdef", 0, 0}},
        EntryCase{"largest size", entry("@CF/a", 18446744073709551615ull),
                  ManifestFile{"@CF/a", "a.bin", kHash, 18446744073709551615ull, 0}},
        EntryCase{"empty path", entry(""), std::nullopt}, EntryCase{"leading slash", entry("/x"), std::nullopt},
        EntryCase{"leading backslash", entry("\\@CF\\a"), std::nullopt},
        EntryCase{"double slash", entry("@CF//a"), std::nullopt},
        EntryCase{"trailing slash", entry("@CF/"), std::nullopt},
        EntryCase{"parent component", entry("@CF/../x"), std::nullopt},
        EntryCase{"parent by backslash", entry("@CF\\..\\..\\x"), std::nullopt},
        EntryCase{"drive", entry("C:/x"), std::nullopt}, EntryCase{"colon", entry("@CF/a:b"), std::nullopt},
        EntryCase{"NUL cuts the path short", entry(std::string("@CF/..\0/x", 9)), std::nullopt},
        // Names that Windows takes for a device, changes or cannot hold are refused everywhere.
        EntryCase{"device name", entry("@CF/AUX"), std::nullopt},
        EntryCase{"device name with an extension", entry("@CF/addons/aux.pbo"), std::nullopt},
        EntryCase{"device name as a folder", entry("@CF/Con/a.pbo"), std::nullopt},
        EntryCase{"device name before a space", entry("@CF/nul .pbo"), std::nullopt},
        EntryCase{"numbered device", entry("@CF/com7.txt"), std::nullopt},
        EntryCase{"numbered device, superscript digit", entry("@CF/LPT\u00B2"), std::nullopt},
        EntryCase{"device numbered 0", entry("@CF/COM0"), std::nullopt},
        EntryCase{"device numbered 0 with an extension", entry("@CF/lpt0.pbo"), std::nullopt},
        EntryCase{"console input", entry("@CF/addons/CONIN$"), std::nullopt},
        EntryCase{"console output with an extension", entry("@CF/conout$.pbo"), std::nullopt},
        EntryCase{"console as a folder", entry("@CF/Conin$/a.pbo"), std::nullopt},
        // On Windows a short name may be another entry's file under its long name.
        EntryCase{"short name", entry("@CF/addons/LONGFI~1.PBO"), std::nullopt},
        EntryCase{"short name in lower case, two digits", entry("@CF/longf~12.pbo"), std::nullopt},
        EntryCase{"short name of a folder", entry("@CF/ADDONS~1/a.pbo"), std::nullopt},
        EntryCase{"short name of a mod folder that the mod list lacks", entry("@CF~1/a.pbo"), std::nullopt},
        EntryCase{"short name in Cyrillic", entry("@CF/ДЛИННЫ~1.PBO"), std::nullopt},
        EntryCase{"names with a tilde that are no short names", entry("@CF/file~name/a~0/~1/ab~1c/longfile~1.pbo"),
                  ManifestFile{"@CF/file~name/a~0/~1/ab~1c/longfile~1.pbo", "a.bin", kHash, 12, 0}},
        EntryCase{"short name form but a long extension", entry("@CF/a~1.pbox"),
                  ManifestFile{"@CF/a~1.pbox", "a.bin", kHash, 12, 0}},
        EntryCase{"trailing dot", entry("@CF/a.pbo."), std::nullopt},
        EntryCase{"trailing space", entry("@CF/addons /a.pbo"), std::nullopt},
        EntryCase{"control character", entry("@CF/a\tb.pbo"), std::nullopt},
        EntryCase{"wildcard", entry("@CF/a*.pbo"), std::nullopt},
        EntryCase{"names that only resemble devices", entry("@CF/com10/console/conin/conout$1.pbo"),
                  ManifestFile{"@CF/com10/console/conin/conout$1.pbo", "a.bin", kHash, 12, 0}},
        EntryCase{"inner dots and spaces, leading dot", entry("@CF/.keys/a . b..pbo"),
                  ManifestFile{"@CF/.keys/a . b..pbo", "a.bin", kHash, 12, 0}},
        EntryCase{"Cyrillic names", entry("@CF/аддоны/х.pbo"), ManifestFile{"@CF/аддоны/х.pbo", "a.bin", kHash, 12, 0}},
        EntryCase{"Workshop mod owns nothing", entry("@Trader/a"), std::nullopt},
        EntryCase{"unknown mod", entry("@Other/a"), std::nullopt},
        EntryCase{"no mod folder", entry("readme.txt"), std::nullopt},
        EntryCase{"size with fraction", entry("@CF/a", 12.0), std::nullopt},
        EntryCase{"negative size", entry("@CF/a", -1), std::nullopt},
        EntryCase{"size as text", entry("@CF/a", "12"), std::nullopt},
        EntryCase{"hash not text", entry("@CF/a", 12, 5), std::nullopt},
        EntryCase{"path not text", entry(5), std::nullopt},
        EntryCase{"no asset", json{{"path", "@CF/a"}, {"size", 1}, {"sha256", kHash}}, std::nullopt},
        EntryCase{"not an object", json::array({"@CF/a"}), std::nullopt}));

// The server's configuration may name a mod folder in the form of a short name (an old mod's PROGRA~1): its
// files are the mod's. Below it, the form stays refused.
TEST(ReadManifestFile, TakesAModFolderInShortNameFormThatTheModListNames) {
  // Only the mod folder itself may have the short-name form. Index 1 for @OLD~1 shows that the
  // match ignores letter case and still yields the list's spelling.
  const std::vector<ModRef> mods = {{"PROGRA~1", "", ""}, {"@OLD~1", "", ""}};
  const EntryCase cases[] = {
      {"plain", entry("PROGRA~1/addons/a.pbo"), ManifestFile{"PROGRA~1/addons/a.pbo", "a.bin", kHash, 12, 0}},
      {"other letter case, backslashes and dots", entry(".\\@old~1\\.\\a.pbo"),
       ManifestFile{"@OLD~1/a.pbo", "a.bin", kHash, 12, 1}},
      {"another number", entry("@OLD~2/a.pbo"), std::nullopt},
      {"short name of a folder below", entry("@OLD~1/ADDONS~1/a.pbo"), std::nullopt},
      {"short name of a file below", entry("PROGRA~1/addons/LONGFI~1.PBO"), std::nullopt},
      {"the mod folder's name below", entry("@OLD~1/@OLD~1/a.pbo"), std::nullopt},
  };
  for (const auto& c : cases) {
    TextStore texts;
    EXPECT_EQ(read_manifest_file(read(c.entry).root(), mods, texts), c.expected) << c.label;
  }
}

// The refused "@CF/../x" is skipped, the exact repeat of "@CF/b" is kept, and the "other" member
// is ignored, giving three files.
TEST(ManifestFiles, KeepsOrderAndDuplicatesAndSkipsRefusedEntries) {
  const json manifest = {{"files", {entry("@CF/b"), entry("@CF/../x"), entry("@Own/a"), entry("@CF/b")}},
                         {"other", 1}};
  TextStore texts;
  const auto files = manifest_files(read(manifest).root(), kMods, texts);
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].path, "@CF/b");
  EXPECT_EQ(files[1].path, "@Own/a");
  EXPECT_EQ(files[1].mod_index, 2u);
  EXPECT_EQ(files[2].path, "@CF/b");
}

// Two entries that a file system without letter case takes as one file would be fetched again at every
// check; the later one is refused. A path repeated as it is stays two entries.
TEST(ManifestFiles, RefusesAnEntryThatIsAnEarlierOneInOtherLetterCase) {
  struct Case {
    const char* label;
    json first, later;
    bool later_kept;
  };
  // The expectation for the Kelvin sign follows lower_case from the host's Unicode code, so the
  // test agrees with whatever the system answers.
  const Case cases[] = {
      {"file name in other case", "@CF/addons/t.pbo", "@CF/addons/T.pbo", false},
      {"folder in other case", "@CF/addons/t.pbo", "@CF/Addons/t.pbo", false},
      {"mod folder in other case", "@Own/addons/t.pbo", "@OWN/addons/t.pbo", false},
      {"mod folder as configured, then in other case", "@cf/t.pbo", "@CF/t.pbo", false},
      {"Cyrillic in other case", "@CF/Файл.pbo", "@CF/файл.pbo", false},
      // Whether the Kelvin sign's lower case is "k" is the system's word.
      {"a sign whose lower case may be an ASCII letter", "@CF/k.pbo", "@CF/\u212A.pbo", lower_case("\u212A") != "k"},
      {"the same path", "@Own/addons/t.pbo", "@Own/addons/t.pbo", true},
      {"the same path, other separators and dots", "@Own/addons/t.pbo", ".\\@Own\\addons\\.\\t.pbo", true},
      {"other files", "@Own/addons/t.pbo", "@Own/addons/t2.pbo", true},
  };
  // Only the later entry may be dropped: the first is always kept exactly as read_manifest_file
  // reads it alone.
  for (const auto& c : cases) {
    TextStore texts;
    const auto files = manifest_files(read({{"files", {entry(c.first), entry(c.later)}}}).root(), kMods, texts);
    ASSERT_FALSE(files.empty()) << c.label;
    EXPECT_EQ(files.size(), c.later_kept ? 2u : 1u) << c.label;
    EXPECT_EQ(files[0], *read_manifest_file(read(entry(c.first)).root(), kMods, texts)) << c.label;
  }
}

// An entry named as another entry's partial file would be taken by that file's download for its own
// remains, resumed from and deleted. It is refused with a log line, whichever of the two comes first; the
// names are compared as the build lays them out, in any letter case.
TEST(ManifestFiles, RefusesAnEntryNamedAsAnotherOnesPartialFile) {
  // 247 + 4 = 251 bytes; adding ".part" would make 256, so partial_path gives a shorter name,
  // which the assertion checks.
  const std::string long_name = std::string(247, 'a') + ".pbo";  // with ".part" too long for one name
  const std::string short_partial = platform::utf8_of(partial_path(platform::path_from_utf8(long_name)));
  ASSERT_NE(short_partial, long_name + ".part");
  struct Case {
    const char* label;
    std::vector<std::string> paths;
    std::vector<std::string> kept;
    std::string logged;  // empty: nothing
  };
  // The entry named as a partial file is the one refused, whether it comes before or after its
  // file. A name that merely ends in ".part", as in the long-name and other-folder cases, is kept
  // and nothing is logged.
  const Case cases[] = {
      {"after its file",
       {"@CF/x.pbo", "@CF/x.pbo.part"},
       {"@CF/x.pbo"},
       "manifest: @CF/x.pbo.part is the partial file of @CF/x.pbo"},
      {"before its file",
       {"@CF/a/x.pbo.part", "@CF/b.pbo", "@CF/a/x.pbo"},
       {"@CF/b.pbo", "@CF/a/x.pbo"},
       "manifest: @CF/a/x.pbo.part is the partial file of @CF/a/x.pbo"},
      {"in other letter case",
       {"@CF/Addons/X.PBO", "@cf/addons/x.pbo.PART"},
       {"@CF/Addons/X.PBO"},
       "manifest: @CF/addons/x.pbo.PART is the partial file of @CF/Addons/X.PBO"},
      {"the shorter name of a long name's partial file",
       {"@CF/" + short_partial, "@CF/" + long_name},
       {"@CF/" + long_name},
       "manifest: @CF/" + short_partial + " is the partial file of @CF/" + long_name},
      {"a long name with the ending its partial file does not have",
       {"@CF/" + long_name, "@CF/" + long_name + ".part"},
       {"@CF/" + long_name, "@CF/" + long_name + ".part"},
       ""},
      {"in another folder",
       {"@CF/a/x.pbo", "@CF/b/x.pbo.part", "@Own/x.pbo.part"},
       {"@CF/a/x.pbo", "@CF/b/x.pbo.part", "@Own/x.pbo.part"},
       ""},
      {"without its file", {"@CF/x.part", "@CF/x.pbo.part"}, {"@CF/x.part", "@CF/x.pbo.part"}, ""},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    // Points the application data folder into the temporary folder so the error log path below is
    // known and starts absent.
    test::ScopedAppDataDir app_data(dir / "share");
    json files = json::array();
    for (const auto& path : c.paths) files.push_back(entry(path));
    TextStore texts;
    std::vector<std::string> kept;
    for (const auto& file : manifest_files(read({{"files", files}}).root(), kMods, texts)) kept.emplace_back(file.path);
    EXPECT_EQ(kept, c.kept) << c.label;
    const auto log = dir / "share" / "com.kovaltorska.launcher" / "error.log";
    if (c.logged.empty()) {
      EXPECT_FALSE(std::filesystem::exists(log)) << c.label;
    } else {
      const std::string text = test::read_file(log);
      // Each log line carries a prefix before a space, so only its ending is compared.
      EXPECT_TRUE(text.ends_with(" " + c.logged + "\n")) << c.label << ": " << text;
    }
  }
}

TEST(ManifestFiles, ADocumentWithoutAFilesArrayHasNoFiles) {
  // Null, a top-level array, "files" as an object, and the array under another name all give no
  // files.
  for (const json& manifest : {json(), json::array({entry("@CF/a")}), json{{"files", {{"a", entry("@CF/a")}}}},
                               json{{"other", json::array({entry("@CF/a")})}}}) {
    TextStore texts;
    EXPECT_TRUE(manifest_files(read(manifest).root(), kMods, texts).empty()) << manifest.dump();
  }
}

TEST(ManifestFiles, ReadsTheTextAsEveryReaderOfTheLauncherDoes) {
  // Forms that only a text can hold: a repeated name counts by its last value, an integer beyond 64 bits
  // is a number with a fraction (that entry alone is refused), an exponent makes no integer.
  const std::string text = R"({"files": [
      {"path": "@CF/first", "path": "@CF/a", "asset": "a.bin", "size": 1, "sha256": "AA"},
      {"path": "@CF/b", "asset": "b.bin", "size": 18446744073709551616, "sha256": "bb"},
      {"path": "@CF/c", "asset": "c.bin", "size": 1e2, "sha256": "cc"},
      {"path": "@CF/d", "asset": "d.bin", "size": 18446744073709551615, "sha256": "dd"}],
    "files2": 1})";
  const auto document = JsonDocument::parse(text);
  ASSERT_TRUE(document);
  TextStore texts;
  EXPECT_EQ(manifest_files(document->root(), kMods, texts),
            (std::vector<ManifestFile>{{"@CF/a", "a.bin", "aa", 1, 0},
                                       {"@CF/d", "d.bin", "dd", 18446744073709551615ull, 0}}));
  // manifest_file_paths lists every entry's path in order, including the two that manifest_files
  // refuses for their sizes.
  EXPECT_EQ(manifest_file_paths(document->root()), (std::vector<std::string_view>{"@CF/a", "@CF/b", "@CF/c", "@CF/d"}));
}

TEST(BaseUrl, IsTheAddressUpToItsLastSlash) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://h/build/manifest.json", "http://h/build"},
      {"http://h/a/b/manifest.json?x=1/2", "http://h/a/b/manifest.json?x=1"},
      {"manifest.json", ""},
      {"http://h", "http:/"},
  };
  for (const auto& [address, base] : cases) EXPECT_EQ(base_url(address), base) << address;
}

}  // namespace
}  // namespace kovalt
