// The stand-in's record: one JSON object per line, appended as things happen, so that the test reads what
// happened also when the launcher hangs or ends abruptly.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace kovalt::webview2_stand_in {

void open_record(const std::wstring& path);
void record(const nlohmann::json& line);
// A breach of WebView2's rules by the launcher: the test fails on every one.
void breach(const std::string& rule, const std::string& detail);

}  // namespace kovalt::webview2_stand_in
