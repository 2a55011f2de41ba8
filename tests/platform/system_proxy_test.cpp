#include "platform/system_proxy.h"

#include <gtest/gtest.h>

namespace kovalt::platform {
namespace {

TEST(SystemProxy, WindowsSettingsInCurlsForm) {
  const struct {
    std::string proxy_list, bypass_list, url;
    std::optional<std::string> proxy, no_proxy;
  } cases[] = {
      {"", "", "https://example.org/", std::nullopt, std::nullopt},
      {"proxy.lan:3128", "", "https://example.org/", "proxy.lan:3128", ""},
      {"proxy.lan:3128", "", "http://example.org/", "proxy.lan:3128", ""},
      {"http=h1:80;https=h2:443", "", "http://example.org/", "h1:80", ""},
      {"http=h1:80;https=h2:443", "", "https://example.org/", "h2:443", ""},
      {"http=h1:80 ftp=f:21", "", "https://example.org/", std::nullopt, std::nullopt},  // none for https
      {"ftp=f:21;all.lan:8080", "", "https://example.org/", "all.lan:8080", ""},
      {"all.lan:8080;https=h2:443", "", "https://example.org/", "h2:443", ""},       // the scheme's own wins
      {"p:1", "<local>;*.corp.lan; build.lan", "https://example.org/", "p:1", "localhost,127.0.0.1,::1,.corp.lan,build.lan"},
      {"p:1", "10.*;<-loopback>;*", "https://example.org/", "p:1", "*"},              // curl has no such patterns
  };
  for (const auto& c : cases) {
    const auto proxy = curl_proxy_of(c.proxy_list, c.bypass_list, c.url);
    SCOPED_TRACE(c.proxy_list + " | " + c.bypass_list + " | " + c.url);
    ASSERT_EQ(proxy.has_value(), c.proxy.has_value());
    if (!proxy) continue;
    EXPECT_EQ(proxy->proxy, *c.proxy);
    EXPECT_EQ(proxy->no_proxy, *c.no_proxy);
  }
}

}  // namespace
}  // namespace kovalt::platform
