/*
 * Checks the embedded asset table against the source files it was packed from: each entry must
 * decode to the same bytes, and each script's SHA-256 hash must appear in script_hashes in table
 * order. Lookups must match only exact paths. A table built in the test checks that a Brotli
 * stream cut short, followed by extra bytes, or malformed gives no value. The app context built
 * from the embedded assets is checked for its single window, identity and updater settings.
 */
#include "context/app_context.h"
#include "context/asset_table.h"
#include "context/identity.h"
#include "support/temp_dir.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <filesystem>

namespace kovalt {
namespace {

namespace fs = std::filesystem;

// Formats the digest as the quoted 'sha256-…' text; 32 digest bytes become 44 base64 characters,
// so the whole text is 1 + 7 + 44 + 1 = 53 characters.
std::string sha256_hash_text(const std::string& data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr);
  // 64 bytes hold the 44 base64 characters plus the terminating NUL that EVP_EncodeBlock writes;
  // the resize then trims to the length it returns.
  std::string base64(64, '\0');
  base64.resize(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()), digest, length));
  return "'sha256-" + base64 + "'";
}

// The files the build packed: every file of ui/, plus the generated scene data and window icon when
// they were generated.
std::vector<std::pair<std::string, fs::path>> packed_sources() {
  std::vector<std::pair<std::string, fs::path>> files;
  const fs::path ui = fs::path(KOVALT_SOURCE_DIR) / "ui";
  for (const auto& entry : fs::recursive_directory_iterator(ui))
    if (entry.is_regular_file()) files.emplace_back("/" + fs::relative(entry.path(), ui).generic_string(), entry.path());
  const fs::path generated = fs::path(KOVALT_BINARY_DIR) / "generated";
  // Only the scene script's presence is tested; the icon is taken to have been generated with it.
  if (fs::exists(generated / "scene.js")) {
    files.emplace_back("/scene.js", generated / "scene.js");
    files.emplace_back("/icons/window.png", generated / "icons" / "window.png");
  }
  return files;
}

TEST(EmbeddedAssets, EveryPageFileDecodesToItsSourceAndScriptsCarryTheirHash) {
  const AssetTable& table = embedded_assets();
  const auto sources = packed_sources();
  ASSERT_FALSE(sources.empty());
  // Equal counts make a packed file with no entry, or an entry with no source, fail.
  EXPECT_EQ(table.entries.size(), sources.size());
  std::vector<std::string> expected_hashes;
  for (const auto& entry : table.entries) {
    const auto source = std::find_if(sources.begin(), sources.end(), [&](auto& s) { return s.first == entry.path; });
    ASSERT_NE(source, sources.end()) << entry.path;
    const std::string bytes = test::read_file(source->second);
    const auto decoded = table.lookup(entry.path);
    ASSERT_TRUE(decoded) << entry.path;
    EXPECT_EQ(decoded->size(), bytes.size()) << entry.path;
    EXPECT_TRUE(*decoded == bytes) << entry.path;
    // The stored size must stay below the source size plus 64 bytes, which bounds how much
    // compression may grow a file that does not shrink.
    EXPECT_LT(entry.size, bytes.size() + 64) << entry.path;
    // Hashes are gathered in entry order, so the comparison below also checks that script_hashes
    // follows that order.
    if (entry.path.ends_with(".js")) expected_hashes.push_back(sha256_hash_text(bytes));
  }
  ASSERT_EQ(table.script_hashes.size(), expected_hashes.size());
  for (std::size_t i = 0; i < expected_hashes.size(); ++i) {
    EXPECT_EQ(table.script_hashes[i], expected_hashes[i]);
    EXPECT_EQ(table.script_hashes[i].size(), 53u);
  }
  EXPECT_TRUE(table.lookup("/index.html"));
}

TEST(EmbeddedAssets, OnlyExactPathsAreFound) {
  const AssetTable& table = embedded_assets();
  // Case, surrounding spaces, a missing or extra slash, a dot-dot segment, "" and "/" all miss,
  // and /app.js.bak_upd is absent although the origin check maps it to a path.
  for (const char* path : {"/INDEX.html", "/Index.html", "index.html", "/index.html ", "/index.htm", "/index.html/",
                           "/missing.js", "", "/", "/../index.html", "/app.js.bak_upd"})
    EXPECT_FALSE(table.lookup(path)) << path;
}

#ifndef _WIN32  // the Windows build carries only Brotli's decoder
// A table made in the test: one good stream, one cut short, one with bytes after its end, one garbage.
TEST(AssetTable, AStreamThatDoesNotDecodeWholeCountsAsAbsent) {
  // 5000 equal bytes compress to a short stream; 11 is Brotli's top quality and 22 its default
  // window size.
  const std::string text(5000, 'k');
  std::string good(BrotliEncoderMaxCompressedSize(text.size()), '\0');
  std::size_t size = good.size();
  ASSERT_TRUE(BrotliEncoderCompress(11, 22, BROTLI_MODE_TEXT, text.size(),
                                    reinterpret_cast<const uint8_t*>(text.data()), &size,
                                    reinterpret_cast<uint8_t*>(good.data())));
  good.resize(size);
  // Dropping the last two bytes leaves a stream that ends early; appending "x" leaves a byte after
  // a complete stream.
  const std::string cut = good.substr(0, good.size() - 2);
  const std::string trailing = good + "x";
  const std::string garbage = "\xff\xff\xff\xff\xff\xff";
  // The streams lie back to back, so each entry's offset is the sum of the sizes before it.
  const std::string blob = cut + garbage + good + trailing;
  const AssetEntry entries[] = {
      {"/cut.js", 0, cut.size()},
      {"/garbage.js", cut.size(), garbage.size()},
      {"/good.js", cut.size() + garbage.size(), good.size()},
      {"/trailing.js", cut.size() + garbage.size() + good.size(), trailing.size()},
  };
  // The table is built over blob's bytes, so blob must stay alive while it is used; script_hashes
  // is left empty.
  const AssetTable table{entries, reinterpret_cast<const unsigned char*>(blob.data()), {}};
  EXPECT_EQ(table.lookup("/good.js"), text);
  EXPECT_FALSE(table.lookup("/cut.js"));
  EXPECT_FALSE(table.lookup("/garbage.js"));
  EXPECT_FALSE(table.lookup("/trailing.js"));
  // Each lookup decodes afresh: the same bytes again.
  EXPECT_EQ(table.lookup("/good.js"), text);
}
#endif

TEST(AppContext, DescribesTheOneUndecoratedWindow) {
  const AppContext context = build_app_context(embedded_assets());
  ASSERT_EQ(context.windows.size(), 1u);
  const auto& main = context.windows.front();
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.page, "index.html");
  EXPECT_EQ(main.title, "KOVALT ORSKA");
  EXPECT_EQ(main.width, 1280);
  EXPECT_EQ(main.height, 720);
  EXPECT_FALSE(main.create);
  EXPECT_TRUE(main.center);
  EXPECT_FALSE(main.resizable || main.maximizable || main.decorations || main.drag_drop);
  EXPECT_EQ(main.background.a, 255);
  EXPECT_EQ(main.background.r + main.background.g + main.background.b, 0);
  EXPECT_EQ(main.additional_browser_args->size(), 105u);
  EXPECT_EQ(context.identity.version, identity::version);
  EXPECT_EQ(context.identity.identifier, "com.kovaltorska.launcher");
  EXPECT_TRUE(context.updater.insecure_transport_allowed);
  // The second endpoint is plain http on a loopback address, which matches insecure transport
  // being allowed.
  ASSERT_EQ(context.updater.endpoints.size(), 2u);
  EXPECT_TRUE(context.updater.endpoints[0].starts_with("https://"));
  EXPECT_TRUE(context.updater.endpoints[1].starts_with("http://127."));
  for (const auto& endpoint : context.updater.endpoints) EXPECT_TRUE(endpoint.ends_with("/launcher/latest.json"));
  EXPECT_EQ(context.updater.pubkey.size(), 152u);
  EXPECT_EQ(context.updater.install_mode, "quiet");
  EXPECT_EQ(context.page_access.window_label, "main");
}

}  // namespace
}  // namespace kovalt
