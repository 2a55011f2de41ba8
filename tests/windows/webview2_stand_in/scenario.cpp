/*
 * Reads the scenario once from the JSON file named by KOVALT_WEBVIEW2_SCENARIO and keeps it in a
 * function-local static that every caller shares. Missing keys fall back to defaults. An unset,
 * overlong or unparsable source leaves the whole Scenario at its defaults.
 */
#include "scenario.h"

#include "text.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace kovalt::webview2_stand_in {

namespace {

Scenario read_scenario() {
  Scenario result;
  wchar_t path[4096];
  const DWORD length = GetEnvironmentVariableW(L"KOVALT_WEBVIEW2_SCENARIO", path, 4096);
  // A length of 4096 or more means the buffer was too small and holds no path.
  if (length == 0 || length >= 4096) return result;
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // Parsing without exceptions gives a discarded value on bad JSON, which fails the object check.
  const auto json = nlohmann::json::parse(text.str(), nullptr, false);
  if (!json.is_object()) return result;
  result.record = wide(json.value("record", ""));
  result.fail = json.value("fail", "");
  result.box_answer = json.value("box_answer", "");
  result.no_error_stream = json.value("no_error_stream", false);
  result.token_pattern = json.value("token_pattern", "");
  for (const auto& page : json.value("pages", nlohmann::json::array())) {
    result.pages.push_back({page.value("uri", ""), page.value("status", 200), page.value("content_type", ""),
                            wide(page.value("file", ""))});
  }
  result.steps = json.value("steps", nlohmann::json::array());
  return result;
}

}  // namespace

const Scenario& scenario() {
  static const Scenario read = read_scenario();
  return read;
}

}  // namespace kovalt::webview2_stand_in
