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

#include <optional>
#include <utility>

namespace kovalt {
namespace {

// Only agreement is required: the list mixes texts both readers take with texts both refuse, such
// as trailing commas, comments, two values, invalid UTF-8, a lone surrogate and leading zeros.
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
  // nested(3, "x") is "[[[x]]]": depth counts open brackets.
  const auto nested = [](std::size_t depth, const std::string& inside = "") {
    return std::string(depth, '[') + inside + std::string(depth, ']');
  };
  const std::string big = "123456789012345678901234567890";
  // Worked depths: the object case nests 1 + 64 + 1 + 64 = 130 levels, so objects and arrays count
  // together past the limit of 128. The big-integer case is one outer array plus 127, exactly 128.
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
  // One folder serves every case; f.json is overwritten each time.
  test::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    const auto document = JsonDocument::parse(c.text, &why);
    EXPECT_EQ(document.has_value(), c.accepted) << why;
    if (document) {
      // An accepted document must print exactly as nlohmann's two-space dump of the same text.
      EXPECT_EQ(pretty_json_text(document->root()), nlohmann::json::parse(c.text).dump(2));
    }
    test::write_file(dir / "f.json", c.text);
    // Both file readers must take and refuse the same cases as parse: the general one gives null
    // on refusal, the fast one no value.
    EXPECT_EQ(read_json_file(dir / "f.json", document_limits::kBuildDocument).is_null(), !c.accepted);
    EXPECT_EQ(JsonDocument::read_file(dir / "f.json", document_limits::kBuildDocument).has_value(), c.accepted);
  }
}

// Refusals fill the reason text both for a byte order mark and for broken JSON.
TEST(JsonDocument, RefusesAByteOrderMarkAndSaysWhy) {
  std::string why;
  EXPECT_FALSE(JsonDocument::parse("\xEF\xBB\xBF{}", &why));
  EXPECT_FALSE(why.empty());
  why.clear();
  EXPECT_FALSE(JsonDocument::parse("{files", &why));
  EXPECT_FALSE(why.empty());
}

// One document reads file after file in the same memory; each read gives what a fresh reader gives, and
// a file that cannot be taken leaves the JSON null, never the previous content.
TEST(JsonDocument, ReadsOneFileAfterAnotherInTheSameMemory) {
  test::TempDir dir;
  // Each entry list ends in 1e2 so no trailing comma is left; 5000, 6500 and 12000 entries give
  // three growing sizes.
  const auto entries = [](int count) {
    std::string text = "[";
    for (int i = 0; i < count; ++i) text += R"({"path": "@CF/)" + std::to_string(i) + R"(", "size": 1},)";
    return text + "1e2]";
  };
  const std::string large = entries(5000), larger = entries(6500), largest = entries(12000);
  const std::pair<const char*, const char*> files[] = {
      {"large", large.c_str()},
      {"small", R"({"b": [true, "x"], "a": 18446744073709551616})"},
      {"broken", "{\"a\": "},
      {"missing", nullptr},
      {"empty", ""},
      {"again large", large.c_str()},
      {"longer, within the room kept", larger.c_str()},
      {"longer than the room kept", largest.c_str()},
  };
  // The order of the files matters: broken, missing and empty files come right after a successful
  // read, so a stale root from the previous file would show in the comparison below.
  JsonDocument reused;
  for (const auto& [name, text] : files) {
    const auto file = dir / name;
    if (text) test::write_file(file, text);
    const auto fresh = JsonDocument::read_file(file, document_limits::kBuildDocument);
    EXPECT_EQ(reused.read_file_again(file, document_limits::kBuildDocument), fresh.has_value()) << name;
    // After a refused file the reused root prints "null".
    EXPECT_EQ(pretty_json_text(reused.root()), fresh ? pretty_json_text(fresh->root()) : "null") << name;
    // The guard also keeps the missing case, whose text is nullptr, away from
    // nlohmann::json::parse.
    if (fresh) {
      EXPECT_EQ(pretty_json_text(fresh->root()), nlohmann::json::parse(text).dump(2)) << name;
    }
  }
}

TEST(JsonDocument, ReadsATextItTakesOverWithOrWithoutRoomAfterIt) {
  const std::string text = R"({"files": [{"path": "@CF/a.pbo", "size": 12}], "x": "\u00e9"})";
  for (const std::size_t room : {std::size_t{0}, JsonDocument::kSpareCapacity}) {
    std::string owned = text;
    owned.shrink_to_fit();
    // Capacity is at least the text's size plus room, so both a string with no spare bytes and one
    // with kSpareCapacity spare bytes are handed over.
    owned.reserve(text.size() + room);
    const auto document = JsonDocument::parse_text(std::move(owned));
    ASSERT_TRUE(document) << room;
    EXPECT_EQ(pretty_json_text(document->root()), nlohmann::json::parse(text).dump(2)) << room;
  }
  std::string why;
  // parse_text refuses what parse refuses and gives a reason too.
  EXPECT_FALSE(JsonDocument::parse_text("[1, 2,]", &why));
  EXPECT_FALSE(why.empty());
}

// The cached manifest is written again only when the file does not hold its text exactly; the text is
// compared in pieces, so differences on either side of a piece's end count too.
TEST(PrettyJsonText, AFileHoldsItOnlyWhenItsBytesAreExactlyTheText) {
  test::TempDir dir;
  nlohmann::json files = nlohmann::json::array();
  // 3000 entries make the pretty text longer than two 64 KiB pieces, as asserted below, so a
  // comparison spans piece ends.
  for (int i = 0; i < 3000; ++i) files.push_back({{"path", "@CF/" + std::to_string(i) + ".pbo"}, {"size", i}});
  const std::string source = nlohmann::json{{"files", files}}.dump();
  const auto document = JsonDocument::parse(source);
  ASSERT_TRUE(document);
  const std::string text = pretty_json_text(document->root());
  ASSERT_GT(text.size(), 2u * (64u << 10));
  std::string changed_inside = text;
  // Flips one bit in the byte just past the first 64 KiB piece.
  changed_inside[(64u << 10) + 1] ^= 1;
  std::string changed_at_end = text;
  changed_at_end.back() = ' ';
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"exactly the text", text},
      {"missing", std::nullopt},
      {"empty", ""},
      {"one byte changed inside", changed_inside},
      {"last byte changed", changed_at_end},
      {"one byte short", text.substr(0, text.size() - 1)},
      {"one byte more", text + "\n"},
      {"the compact form", source},
  };
  // Only the exact text holds. A missing or empty file is still ok, just not holding it, and so is
  // the compact form of the same document.
  for (const auto& [name, stored] : cases) {
    const auto file = dir / name;
    if (stored) test::write_file(file, *stored);
    const auto holds = file_holds_pretty_json(file, document->root());
    ASSERT_TRUE(holds.ok()) << name << ": " << holds.error();
    EXPECT_EQ(*holds, stored == text) << name;
  }
  // A folder in the file's place gives an error rather than false.
  const auto folder = file_holds_pretty_json(dir.path(), document->root());
  EXPECT_FALSE(folder.ok()) << "a folder is no file to compare with";
}

TEST(PrettyJsonText, IsTheGeneralWritersPrettyForm) {
  // The cases cover signed zero, exponents, values beyond 64 bits, repeated keys, keys in mixed
  // case and non-ASCII, and escapes. Matching nlohmann's dump means its std::map key order and its
  // escaping.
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
