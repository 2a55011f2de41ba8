// Where the launcher's own pages live and how a request to them names an embedded file. Each web view has
// its own form of the custom-scheme origin; WebView2 serves custom schemes in their plain-http form.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kovalt::platform {

inline constexpr std::string_view kWebKitPageOrigin = "kovalt://localhost/";
inline constexpr std::string_view kWebView2PageOrigin = "http://kovalt.localhost/";

// True when the address is a page of the origin (given with its closing "/"); a host that only begins
// like ours ("kovalt.localhost.example") is not ours.
bool is_own_page(std::string_view uri, std::string_view origin);

// The path of the embedded file that a request to the origin asks for ("/index.html"), without its
// query or fragment; nothing for an address of any other origin.
std::optional<std::string> asset_path_of(std::string_view uri, std::string_view origin);

// The content type a page file is served with, by its extension.
std::string_view content_type_of(std::string_view path);

}  // namespace kovalt::platform
