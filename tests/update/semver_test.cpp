/*
 * Checks that only strict semantic versions parse, with their text given back unchanged, and that
 * release tags may carry lowercase v's in front. It also checks that ordering follows SemVer
 * precedence, with build metadata ignored.
 */
#include "update/semver.h"

#include <gtest/gtest.h>

namespace kovalt {
namespace {

TEST(SemVer, ParsesOnlyCanonicalVersions) {
  struct Case {
    const char* text;
    // nullopt where parsing must fail; otherwise the text given back, which here always equals the
    // input.
    std::optional<std::string> canonical;
  } cases[] = {
      {"0.2.1", "0.2.1"},
      {"1.2.3-alpha.1+build.05", "1.2.3-alpha.1+build.05"},
      {"10.20.30-rc-1", "10.20.30-rc-1"},
      {"1.2", std::nullopt},
      {"1.2.3.4", std::nullopt},
      {"01.2.3", std::nullopt},
      {"1.2.3-01", std::nullopt},  // numeric pre-release part with a leading zero
      {"1.2.3-", std::nullopt},
      {"1.2.3-a..b", std::nullopt},
      {"1.2.3+", std::nullopt},
      {"v1.2.3", std::nullopt},
      {" 1.2.3", std::nullopt},
      {"1.2.x", std::nullopt},
      {"99999999999999999999.0.0", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_semver(c.text);
    // A component too large to hold, as in 99999999999999999999.0.0, is refused.
    EXPECT_EQ(parsed ? std::optional(parsed->text()) : std::nullopt, c.canonical) << c.text;
  }
}

TEST(SemVer, ReleaseVersionsMayCarryLeadingVs) {
  EXPECT_EQ(parse_release_version("v0.2.2")->text(), "0.2.2");
  EXPECT_EQ(parse_release_version("vv0.2.2")->text(), "0.2.2");
  // Only lowercase v is stripped, any number of times; V0.2.2 is refused.
  EXPECT_FALSE(parse_release_version("V0.2.2"));
}

TEST(SemVer, OrdersByPrecedence) {
  // Each version is lower than the next (the SemVer specification's own example chain).
  const char* ascending[] = {"0.2.0",         "0.2.1",        "1.0.0-alpha",  "1.0.0-alpha.1",
                             "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2", "1.0.0-beta.11",
                             "1.0.0-rc.1",    "1.0.0",        "1.0.1",        "1.10.0"};
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    // precedence gives a negative number when the first version is lower and a positive one when
    // it is higher. Both orders are checked, so a comparison that always says "lower" would fail.
    EXPECT_TRUE(precedence(*parse_semver(ascending[i]), *parse_semver(ascending[i + 1])) < 0)
        << ascending[i] << " < " << ascending[i + 1];
    EXPECT_TRUE(precedence(*parse_semver(ascending[i + 1]), *parse_semver(ascending[i])) > 0);
  }
  // Build metadata after + is ignored, so 0.2.1+build.7 and 0.2.1 rank equal.
  EXPECT_TRUE(precedence(*parse_semver("0.2.1+build.7"), *parse_semver("0.2.1")) == 0);
}

}  // namespace
}  // namespace kovalt
