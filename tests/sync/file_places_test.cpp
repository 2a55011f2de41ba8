// What stands at a build file's or a partial file's place and is no file: a pipe (which a plain open waits on
// for good), a socket, a device, a folder. It is not the player's data: it goes as itself and the file is put
// in its place, but for a folder with content, which refuses the check with a text that names it.
#include "build_fixture.h"

#include "support/bounded_call.h"
#include "support/linux_programs.h"
#include "support/non_files.h"
#include "support/wine.h"

#include <gmock/gmock.h>

namespace kovalt {
namespace {

namespace fs = std::filesystem;

class FilePlaces : public test::BuildFixture {
 protected:
  FilePlaces() {
    mods = {{"@CF", "", ""}};
    add_file("@CF/addons/cf.pbo", "the build's cf");
    add_file("@CF/addons/b.pbo", "the build's b");
  }

  CommandResult run_bounded(bool quick) {
    return test::call_within<CommandResult>(std::chrono::minutes(2), [this, quick] { return run(quick); });
  }
};

TEST_F(FilePlaces, WhatIsNoFileAtAFilesOrPartialFilesPlaceGoesAndTheFileTakesItsPlace) {
  const auto file = build_file("@CF/addons/cf.pbo");
  const auto partial = build_file("@CF/addons/cf.pbo.part");
  test::write_file(build_file("@CF/addons/b.pbo"), "the build's b");
  for (const auto& place : {file, partial}) {
    for (const auto kind : {0, 1, 2, 3}) {  // the special files, then an empty folder
      const bool folder = kind == 3;
      SCOPED_TRACE(place.filename().string() + ": " +
                   (folder ? "an empty folder" : test::name_of(test::kNonFiles[kind])));
      fs::remove(file);
      fs::remove(data / "hashes.json");
      if (folder)
        fs::create_directories(place);
      else
        test::make_non_file(test::kNonFiles[kind], place);
      for (const bool quick : {true, false}) {
        const auto result = run_bounded(quick);
        if (!folder && test::running_under_wine()) {  // which can remove none of them; Windows keeps none
          ASSERT_FALSE(result.ok());
          EXPECT_THAT(result.error(), ::testing::StartsWith("Лаунчеру мешает " + platform::utf8_of(place) + " ("));
          continue;
        }
        ASSERT_TRUE(result.ok()) << result.error();
        EXPECT_EQ(result.value()["text"], "Мод на месте");
        EXPECT_EQ(test::read_file(file), "the build's cf");
        EXPECT_FALSE(test::is_there(partial));
      }
      if (!folder && test::running_under_wine()) test::remove_place(place);
    }
  }
}

TEST_F(FilePlaces, AFolderWithContentAtAFilesOrPartialFilesPlaceRefusesTheCheckNamingIt) {
  for (const auto& place : {build_file("@CF/addons/cf.pbo"), build_file("@CF/addons/cf.pbo.part")}) {
    SCOPED_TRACE(place.filename().string());
    test::remove_tree(build_file("@CF"));
    test::write_file(place / "keep.txt", "someone's");
    const auto result = run_bounded(false);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Лаунчеру мешает " + platform::utf8_of(place) + ", уберите это и жмите ещё раз");
    EXPECT_EQ(test::read_file(place / "keep.txt"), "someone's");
  }
}

// Another account swaps a build file for a pipe and back, again and again, while full checks read every
// file: no check ever waits on the pipe.
TEST_F(FilePlaces, ABuildFileSwappedForAPipeDuringAFullCheckHoldsNothingUp) {
  const auto file = build_file("@CF/addons/cf.pbo");
  test::write_file(file, "the build's cf");
  test::write_file(build_file("@CF/addons/b.pbo"), "the build's b");
  constexpr const char* kSwapLoop = R"(
import os, signal, sys
place = sys.argv[1]
aside = place + ".aside"
stopping = []
signal.signal(signal.SIGTERM, lambda *_: stopping.append(1))
open(sys.argv[2], "w").close()
while not stopping:
    for step in (lambda: os.rename(place, aside), lambda: os.mkfifo(place), lambda: os.unlink(place),
                 lambda: os.rename(aside, place)):
        try:
            step()
        except OSError:
            pass
)";
  const auto ready = root / "swapping";
  test::LinuxProcess other_account({"python3", "-c", kSwapLoop, test::linux_path(file), test::linux_path(ready)});
  ASSERT_TRUE(test::wait_for_file(ready));
  for (int check = 0; check < 20; ++check) static_cast<void>(run_bounded(false));
  other_account.stop();
  const auto result = run_bounded(false);
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(test::read_file(file), "the build's cf");
}

}  // namespace
}  // namespace kovalt
