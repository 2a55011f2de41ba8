// The check's fast JSON reader and its writer must agree with the general reader and writer of the
// launcher's other files, byte for byte: the cached manifest is read back by both.
#include "host/document_limits.h"
#include "host/json_files.h"
#include "support/temp_dir.h"
#include "sync/json_document.h"
#include "sync/pretty_json_writer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <simdjson.h>

namespace kovalt {
namespace {

TEST(JsonDocument, AcceptsExactlyWhatTheGeneralReaderAccepts) {
  const std::string texts[] = {
      R"({"a": [1, 2.5, "x", true, null, {}]})", "  7  ", R"("\u00e9\ud83d\ude00")", "18446744073709551616",
      "-9223372036854775809", "[1e400]", "[1, 2,]", R"({"a": 1,})", "// note\n{}", "{} {}", "", "{",
      "\"\xff\"", R"("\ud800")", "[01]", "[.5]", "[NaN]", "{'a': 1}", "\"tab\tinside\"", "[1]\n",
  };
  for (const auto& text : texts)
    EXPECT_EQ(JsonDocument::parse(text).has_value(), nlohmann::json::accept(text)) << text;
}

// Hostile documents nested far deeper than any of the launcher's are refused by both readers alike, before
// anything recursive sees them; the big integer sends the fast reader's text to the general one.
TEST(JsonDocument, RefusesDocumentsNestedDeeperThanTheLimitLikeEveryReader) {
  const auto nested = [](std::size_t depth, const std::string& inside = "") {
    return std::string(depth, '[') + inside + std::string(depth, ']');
  };
  const std::string big = "123456789012345678901234567890";
  const struct {
    const char* name;
    std::string text;
    bool accepted;
  } cases[] = {
      {"at the limit", nested(128), true},
      {"at the limit with a big integer", "[" + big + "," + nested(127) + "]", true},
      {"one level deeper", nested(129), false},
      {"objects and arrays", "{\"a\":" + nested(64, "{\"b\":" + nested(64) + "}") + "}", false},
      {"brackets inside strings do not count", "[\"" + std::string(500, '[') + "\\\"{\"]", true},
      {"100000 deep after a big integer", "{\"n\":" + big + ",\"deep\":" + nested(100000) + "}", false},
      {"100000 deep", nested(100000), false},
  };
  test::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    const auto document = JsonDocument::parse(c.text, &why);
    EXPECT_EQ(document.has_value(), c.accepted) << why;
    if (document) {
      EXPECT_EQ(pretty_json_text(document->root()), nlohmann::json::parse(c.text).dump(2));
    }
    test::write_file(dir / "f.json", c.text);
    EXPECT_EQ(read_json_file(dir / "f.json", document_limits::kBuildDocument).is_null(), !c.accepted);
    EXPECT_EQ(JsonDocument::read_file(dir / "f.json", document_limits::kBuildDocument).has_value(), c.accepted);
  }
}

TEST(JsonDocument, RefusesAByteOrderMarkAndSaysWhy) {
  std::string why;
  EXPECT_FALSE(JsonDocument::parse("\xEF\xBB\xBF{}", &why));
  EXPECT_FALSE(why.empty());
  why.clear();
  EXPECT_FALSE(JsonDocument::parse("{files", &why));
  EXPECT_FALSE(why.empty());
}

TEST(PrettyJsonText, IsTheGeneralWritersPrettyForm) {
  const std::string texts[] = {
      "{}", "[]", "null", "true", "\"x\"", "0", "-0", "-0.0", "0.1", "1E2", "1.5e-320", "1e300", "-12",
      "18446744073709551615", "18446744073709551616", "-9223372036854775808", "-9223372036854775809",
      R"({"b": {"d": [], "c": {}}, "a": [1, [2, [3, {}]], {"z": null, "y": false}], "": ""})",
      R"({"k": 1, "k": 2, "j": 0, "k": 3})",
      R"({"Z": 1, "a": 2, "é": 3, "\u0001": 4, "~": 5})",
      R"(["quote \" backslash \\ slash / \b\f\n\r\t", "\u0000\u001f\u007f", "é😀", "\u2028"])",
      R"({"files": [{"path": "@CF/a.pbo", "size": 12, "sha256": "AB"}], "version": 3})",
  };
  for (const auto& text : texts) {
    const auto document = JsonDocument::parse(text);
    ASSERT_TRUE(document) << text;
    EXPECT_EQ(pretty_json_text(document->root()), nlohmann::json::parse(text).dump(2)) << text;
  }
}

}  // namespace
}  // namespace kovalt
