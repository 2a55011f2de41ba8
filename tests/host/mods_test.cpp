/*
 * Tests effective_mods, mod_dir and workshop_content_dir. effective_mods appends a manifest's top
 * folders to the configured mod list. mod_dir finds where one mod's folder lies under a game
 * folder. workshop_content_dir derives the workshop content folder from the game folder's
 * grandparent.
 */
#include "host/mods.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace kovalt {
namespace {

using nlohmann::json;

// Wraps the given entries as the manifest's "files" array, the only member these tests give it.
json manifest_of(std::initializer_list<json> files) { return json{{"files", json(files)}}; }

// Top folders that don't begin with "@" are skipped, such as "readme.txt" and the empty one before
// "/@abs". Both "/" and "\" end the top folder. "@cf" matches the configured "@CF" regardless of
// case. "@New" and "@NEW" count once, in first spelling, and "@Top" counts without a slash after
// it. Entries whose path is no string, bare strings and entries without a path are passed over.
// New mods get empty workshop id and seed.
TEST(EffectiveMods, AppendsTheManifestsUnconfiguredTopFolders) {
  const std::vector<ModRef> configured{{"@CF", "", "1"}};
  const json manifest = manifest_of({{{"path", "@cf/addons/a.pbo"}},
                                     {{"path", "@New/x"}},
                                     {{"path", "@New\\y"}},
                                     {{"path", "readme.txt"}},
                                     {{"path", "/@abs"}},
                                     {{"path", "@Top"}},
                                     {{"path", "@NEW/z"}},
                                     {{"path", 5}},
                                     "@Str/not-an-object",
                                     {{"size", 1}}});
  EXPECT_EQ(effective_mods(configured, manifest),
            (std::vector<ModRef>{{"@CF", "", "1"}, {"@New", "", ""}, {"@Top", "", ""}}));
}

// A top folder is a mod only when it is a plain folder name that every system holds as written: the game's
// -mod argument takes the folders one after another, split at ";", a NUL would end the command line, and
// Windows refuses some characters in names and drops a final dot or space.
TEST(EffectiveMods, ATopFolderThatIsNoPlainFolderNameIsNoMod) {
  const std::pair<const char*, std::string> cases[] = {
      {"splits the -mod argument", "@A;@B/addons/a.pbo"},
      {"ends the command line", std::string("@Nul") + '\0' + "x/addons/b.pbo"},
      {"a control character", "@Tab\tx/c"},
      {"a character that Windows refuses in names", "@C:x/d"},
      {"a final dot, dropped by Windows", "@Dot./a"},
      {"a final space, dropped by Windows", "@Space /a"},
      {"a final control character", "@Tab\t/a"},
  };
  // Each bad path comes first, so the following "@Ok" entry shows that one refused folder doesn't
  // stop the scan.
  for (const auto& [why, path] : cases)
    EXPECT_EQ(effective_mods({}, manifest_of({{{"path", path}}, {{"path", "@Ok/e"}}})),
              (std::vector<ModRef>{{"@Ok", "", ""}}))
        << why;
}

// Case folding reaches Cyrillic: "@МОДЫ" matches the configured "@Моды", and "@Ёж" and "@ёЖ" are
// one mod kept in its first spelling.
TEST(EffectiveMods, MatchesNonAsciiNamesWithoutRegardToCase) {
  const std::vector<ModRef> configured{{"@Моды", "", ""}};
  EXPECT_EQ(effective_mods(configured, manifest_of({{{"path", "@МОДЫ/a"}}, {{"path", "@Ёж/b"}}, {{"path", "@ёЖ/c"}}})),
            (std::vector<ModRef>{{"@Моды", "", ""}, {"@Ёж", "", ""}}));
}

// The configured list is never filtered. Case-differing duplicates and an empty entry survive, and
// a null, array, non-array "files" or missing "files" manifest adds nothing.
TEST(EffectiveMods, KeepsTheConfiguredListAsItIs) {
  const std::vector<ModRef> configured{{"@A", "", ""}, {"@a", "9", ""}, {"", "", ""}};
  for (const json& manifest : {json(nullptr), json::array(), json{{"files", "x"}}, json{{"other", 1}},
                               manifest_of({{{"path", "@A/x"}}})})
    EXPECT_EQ(effective_mods(configured, manifest), configured) << manifest.dump();
}

// These cases cover each place mod_dir returns. A mod with a seed but no workshop id lives in
// "!KovaltOrska". A workshop mod copied into "!Workshop" counts only if it has an "addons" folder
// there; otherwise it resolves to the workshop content folder under its id, kept as text such as
// "007".
TEST(ModDir, FindsEachModsFolder) {
  test::TempDir dir;
  const auto game = dir / "Lib" / "steamapps" / "common" / "DayZ";
  std::filesystem::create_directories(game / "!Workshop" / "@Copied" / "addons");
  std::filesystem::create_directories(game / "!Workshop" / "@NoAddons");
  struct Case {
    ModRef mod;
    std::filesystem::path expected;
  };
  const Case cases[] = {
      {{"@Own", "", "55"}, game / "!KovaltOrska" / "@Own"},
      {{"@Copied", "123", ""}, game / "!Workshop" / "@Copied"},
      {{"@NoAddons", "123", ""}, dir / "Lib" / "steamapps" / "workshop" / "content" / "221100" / "123"},
      {{"@Elsewhere", "007", ""}, dir / "Lib" / "steamapps" / "workshop" / "content" / "221100" / "007"},
  };
  for (const auto& c : cases) EXPECT_EQ(mod_dir(game, c.mod), c.expected) << c.mod.dir;
}

// "/DayZ" has only the root as parent and no grandparent, so no workshop folder can be derived. A
// trailing slash doesn't change that.
TEST(ModDir, WorkshopModWithoutGrandparentStaysInTheGameFolder) {
  const ModRef mod{"@W", "123", ""};
  EXPECT_EQ(mod_dir("/DayZ", mod), std::filesystem::path("/DayZ/!KovaltOrska/@W"));
  EXPECT_EQ(mod_dir("/DayZ/", mod), std::filesystem::path("/DayZ/!KovaltOrska/@W"));
}

// The result is the game folder's grandparent plus "workshop/content/221100", ignoring a trailing
// slash. For "/common/DayZ" the grandparent is the root. "/DayZ", "/" and "" have none and give
// nothing.
TEST(WorkshopContentDir, IsTheGrandparentsWorkshopContent) {
  const std::pair<std::filesystem::path, std::optional<std::filesystem::path>> cases[] = {
      {"/lib/steamapps/common/DayZ", "/lib/steamapps/workshop/content/221100"},
      {"/lib/steamapps/common/DayZ/", "/lib/steamapps/workshop/content/221100"},
      {"/common/DayZ", "/workshop/content/221100"},
      {"/DayZ", std::nullopt},
      {"/", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [game, expected] : cases) EXPECT_EQ(workshop_content_dir(game), expected) << game;
}

}  // namespace
}  // namespace kovalt
