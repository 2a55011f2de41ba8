/*
 * Checks how Windows proxy settings turn into a proxy and a no-proxy list in curl's form. First
 * the proxy and bypass lists go straight to curl_proxy_of for a URL. Then, on Windows, the user's
 * connection settings are written as a binary registry value and system_proxy reads them. Some
 * cases fetch a proxy script from a local nginx server.
 */
#include "platform/system_proxy.h"

#include "support/loopback.h"
#include "support/nginx_server.h"
#include "support/temp_dir.h"
#include "support/user_settings.h"

#include <gtest/gtest.h>

namespace kovalt::platform {
namespace {

// Each row gives the Windows proxy list, the bypass list and the URL, then the expected proxy and
// no-proxy text. A row that expects no proxy also expects no no-proxy list.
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
      {"all.lan:8080;https=h2:443", "", "https://example.org/", "h2:443", ""},  // the scheme's own wins
      {"p:1", "<local>;*.corp.lan; build.lan", "https://example.org/", "p:1",
       "localhost,127.0.0.1,::1,.corp.lan,build.lan"},
      {"p:1", "10.*;<-loopback>;*", "https://example.org/", "p:1", "*"},  // curl has no such patterns
      // Windows speaks SOCKS version 4 to the "socks" entry, for every scheme without a proxy of its own.
      {"socks=s.lan:1080", "", "https://example.org/", "socks4://s.lan:1080", ""},
      {"http=h1:80;socks=s.lan:1080", "", "https://example.org/", "socks4://s.lan:1080", ""},
      {"http=h1:80;socks=s.lan:1080", "", "http://example.org/", "h1:80", ""},
      {"socks=s.lan:1080 all.lan:8080", "", "https://example.org/", "all.lan:8080", ""},
      {"socks=socks5://s.lan:1080", "", "https://example.org/", "socks5://s.lan:1080", ""},  // a scheme of its own
      {"https=https://h2:443", "", "https://example.org/", "https://h2:443", ""},
      {"socks=", "", "https://example.org/", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    // For example, "http=h1:80;https=h2:443" with an https URL yields h2:443 and an empty no-proxy
    // list.
    const auto proxy = curl_proxy_of(c.proxy_list, c.bypass_list, c.url);
    SCOPED_TRACE(c.proxy_list + " | " + c.bypass_list + " | " + c.url);
    // Presence is compared first, so the dereferences below only run when both sides hold a value.
    ASSERT_EQ(proxy.has_value(), c.proxy.has_value());
    if (!proxy) continue;
    EXPECT_EQ(proxy->proxy, *c.proxy);
    EXPECT_EQ(proxy->no_proxy, *c.no_proxy);
  }
}

#ifdef _WIN32

// The Internet settings as Windows keeps them for the user, and the proxy that a request gets from them.
TEST(SystemProxy, FromTheUsersInternetSettingsThroughTheirScriptOrByHand) {
  test::TempDir dir;
  test::write_file(dir / "proxy.pac",
                   "function FindProxyForURL(url, host) {\n"
                   "  if (host == \"storage.example\") return \"PROXY 127.0.0.1:3128; DIRECT\";\n"
                   "  return \"DIRECT\";\n"
                   "}\n");
  test::NginxServer scripts(dir.path());
  test::TestRegistry registry(dir.path());
  // Flag bits of the settings, combined with | in the cases below.
  enum : std::uint32_t { kDirect = 1, kByHand = 2, kScript = 4 };
  const auto write_settings = [&](std::uint32_t flags, const std::string& proxy_list, const std::string& script) {
    std::vector<std::uint8_t> bytes;
    // Writes n as four bytes, lowest first: 0x46 becomes 46 00 00 00.
    const auto number = [&](std::size_t n) {
      for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
    };
    // A length prefix, then the bytes: "<local>" becomes 07 00 00 00 and its seven characters.
    const auto text = [&](const std::string& t) {
      number(t.size());
      bytes.insert(bytes.end(), t.begin(), t.end());
    };
    // The fields go in order: version, counter, flags, proxy list, a bypass list of "<local>",
    // script URL, then 32 zero bytes.
    number(0x46);  // the layout's version
    number(1);     // a counter of changes
    number(flags);
    text(proxy_list);
    text("<local>");
    text(script);
    bytes.resize(bytes.size() + 32);  // what Windows keeps after these
    registry.set_binary(RegistryHive::current_user,
                        "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections",
                        "DefaultConnectionSettings", bytes);
  };
  // No server listens on this port, so fetching the script from it fails.
  const std::string unreachable_script =
      "http://127.0.0.1:" + std::to_string(test::free_loopback_port()) + "/proxy.pac";
  // "script out of reach" still expects the by-hand proxy because kByHand is set. "no proxy" has a
  // proxy list but lacks kByHand, so it expects none.
  const struct {
    const char* what;
    std::uint32_t flags;
    std::string proxy_list, script, url;
    std::optional<std::string> proxy;
  } cases[] = {
      {"script names a proxy", kDirect | kScript, "", scripts.url("/proxy.pac"), "http://storage.example/a",
       "127.0.0.1:3128"},
      {"script goes direct", kDirect | kScript, "manual.lan:8080", scripts.url("/proxy.pac"), "http://other.example/",
       std::nullopt},
      {"script out of reach", kDirect | kByHand | kScript, "manual.lan:8080", unreachable_script,
       "http://storage.example/a", "manual.lan:8080"},
      {"SOCKS by hand", kDirect | kByHand, "socks=s.lan:1080", "", "https://storage.example/a", "socks4://s.lan:1080"},
      {"no proxy", kDirect, "manual.lan:8080", "", "https://storage.example/a", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case overwrites the same registry value before asking, so nothing carries over from the
    // case before.
    write_settings(c.flags, c.proxy_list, c.script);
    const auto proxy = system_proxy(c.url);
    // Only the proxy text is compared; an absent result maps to nullopt.
    EXPECT_EQ(proxy ? std::optional(proxy->proxy) : std::nullopt, c.proxy);
  }
}

#endif

}  // namespace
}  // namespace kovalt::platform
