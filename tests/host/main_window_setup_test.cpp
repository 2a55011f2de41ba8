/*
 * Checks two parts of window setup. The first part builds the browser argument string from an
 * entry's own arguments and an optional debugging port value. The second part shrinks the entry's
 * 1280 x 720 window to fit the primary monitor. Each test runs a table of cases and streams the
 * failing input into the message.
 */
#include "host/main_window_setup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kovalt {
namespace {

const std::string kEntryArgs =
    "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection --autoplay-policy=no-user-gesture-required";

// Only a value made wholly of ASCII digits adds the switch, and it is appended as written. An
// empty value, leading zeros and 999999 all pass through unchanged, with no range check. Spaces,
// signs, letters, non-ASCII digits and invalid UTF-8 add nothing.
TEST(BrowserArgs, DebuggingSwitchOnlyForAllDigitValues) {
  struct Case {
    std::optional<std::string> cdp;
    std::string suffix;  // what follows the entry's arguments
  };
  const Case cases[] = {
      {std::nullopt, ""},
      {"9222", " --remote-debugging-port=9222"},
      {"", " --remote-debugging-port="},
      {"0009222", " --remote-debugging-port=0009222"},
      {"999999", " --remote-debugging-port=999999"},
      {" 9222", ""},
      {"9222 ", ""},
      {"92a2", ""},
      {"-1", ""},
      {"\xd9\xa3", ""},      // ARABIC-INDIC DIGIT THREE
      {"92\xff" "2", ""},    // not valid UTF-8
  };
  for (const auto& c : cases) EXPECT_EQ(browser_args_for(kEntryArgs, c.cdp), kEntryArgs + c.suffix) << c.cdp.value_or("<unset>");
  EXPECT_EQ(browser_args_for(std::nullopt, std::nullopt), "");
  // With no entry arguments, the result is the switch alone, still led by its space.
  EXPECT_EQ(browser_args_for(std::nullopt, "1"), " --remote-debugging-port=1");
}

// 1280 x 720 at scale 1 gives 94 percent as 1203.2 x 676.8, and the test expects the floors 1203 x
// 676. Scales 1.5 and 2 on 1920 x 1080 and 2560 x 1440 expect the same, as each divides to 1280 x
// 720. On 1024 x 768 the width limits: 962.56 / 1280 of 720 is 541.4, so 962 x 541.
TEST(WindowFit, ShrinksToNinetyFourPercentOfTheMonitorAndNeverGrows) {
  struct Case {
    std::uint32_t width, height;
    double scale;
    std::optional<std::pair<double, double>> size;  // nothing: the entry's 1280 x 720 stays
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {1920, 1080, 1.0, std::nullopt},
      {1366, 768, 1.0, std::nullopt},
      {1280, 720, 1.0, std::pair{1203.0, 676.0}},
      {1920, 1080, 1.5, std::pair{1203.0, 676.0}},
      {2560, 1440, 2.0, std::pair{1203.0, 676.0}},
      {1024, 768, 1.0, std::pair{962.0, 541.0}},
      {3840, 2160, 1.0, std::nullopt},
      {0, 0, 0.0, std::nullopt},    // 0/0 is NaN both ways: the size stays
      {1280, 720, nan, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto fitted = fitted_window_size(1280, 720, platform::PrimaryMonitor{c.width, c.height, c.scale});
    ASSERT_EQ(fitted.has_value(), c.size.has_value()) << c.width << "x" << c.height << "@" << c.scale;
    if (fitted) {
      EXPECT_EQ(fitted->width, c.size->first);
      EXPECT_EQ(fitted->height, c.size->second);
    }
  }
  // Without a known monitor there is no fitted size.
  EXPECT_FALSE(fitted_window_size(1280, 720, std::nullopt));
}

}  // namespace
}  // namespace kovalt
