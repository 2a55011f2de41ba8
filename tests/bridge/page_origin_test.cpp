// Which addresses are our pages and which embedded file a request names, in both web views' forms.
#include "platform/page_origin.h"

#include <gtest/gtest.h>

namespace kovalt::platform {
namespace {

// Each case pairs an address with one web view's page origin and the embedded path expected from
// it, or nullopt when the address is not one of our pages under that origin.
struct AssetCase {
  std::string_view uri;
  std::string_view origin;
  std::optional<std::string> path;
};

// Query and fragment are cut off (app.js?v=2 gives /app.js), a bare root gives "/", and the origin
// with no slash after it, another port, user info before an @, another scheme or host, or the
// other web view's form all give nothing.
TEST(PageOrigin, RequestsNameEmbeddedFilesOnlyUnderTheOrigin) {
  const AssetCase cases[] = {
      {"kovalt://localhost/index.html", kWebKitPageOrigin, "/index.html"},
      {"http://kovalt.localhost/index.html", kWebView2PageOrigin, "/index.html"},
      {"http://kovalt.localhost/app.js?v=2", kWebView2PageOrigin, "/app.js"},
      {"kovalt://localhost/app.js#top", kWebKitPageOrigin, "/app.js"},
      {"http://kovalt.localhost/app.js.bak_upd", kWebView2PageOrigin, "/app.js.bak_upd"},
      {"http://kovalt.localhost/", kWebView2PageOrigin, "/"},
      // Look-alikes of our origin: another host, port or scheme, or the other web view's form.
      {"http://kovalt.localhost.example/index.html", kWebView2PageOrigin, std::nullopt},
      {"http://kovalt.localhost:8080/index.html", kWebView2PageOrigin, std::nullopt},
      {"http://kovalt.localhost@evil.example/index.html", kWebView2PageOrigin, std::nullopt},
      {"https://kovalt.localhost/index.html", kWebView2PageOrigin, std::nullopt},
      {"http://kovalt.localhost", kWebView2PageOrigin, std::nullopt},
      {"kovalt://localhost/index.html", kWebView2PageOrigin, std::nullopt},
      {"http://kovalt.localhost/index.html", kWebKitPageOrigin, std::nullopt},
      {"http://127.0.0.1/index.html", kWebView2PageOrigin, std::nullopt},
      {"", kWebKitPageOrigin, std::nullopt},
  };
  for (const auto& c : cases) {
    // The second check ties the two functions together: an address counts as our page exactly when
    // a path was found for it.
    EXPECT_EQ(asset_path_of(c.uri, c.origin), c.path) << c.uri << " under " << c.origin;
    EXPECT_EQ(is_own_page(c.uri, c.origin), c.path.has_value()) << c.uri << " under " << c.origin;
  }
}

// The cases go by the last extension only: /app.js.bak_upd ends in .bak_upd and /html has no dot,
// so both fall back to application/octet-stream.
TEST(PageOrigin, ContentTypesByExtension) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/index.html", "text/html"},           {"/scene.js", "text/javascript"},
      {"/icons/window.png", "image/png"},     {"/app.js.bak_upd", "application/octet-stream"},
      {"/html", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(content_type_of(path), type) << path;
}

}  // namespace
}  // namespace kovalt::platform
