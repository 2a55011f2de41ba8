// What the test asks of the stand-in, read from the file named by KOVALT_WEBVIEW2_SCENARIO: where to record,
// what to fail, the page files with the answers expected for them, and the page's side of the run.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace kovalt::webview2_stand_in {

struct PageFile {
  std::string uri;
  int status = 200;
  std::string content_type;
  std::wstring file;  // the expected bytes; empty for a file that must not be found
};

struct Scenario {
  std::wstring record;
  // "environment", "controller" or "navigate" fail; "load": the navigation to the page fails; "renderer": the
  // renderer ends each time the page has loaded; "runtime": no runtime is installed. Empty for none.
  std::string fail;
  // How the player answers a box that asks: "yes" or "no" (a box that only tells is answered OK).
  std::string box_answer;
  // The launcher sees no standard error stream, as when started from the Start menu.
  bool no_error_stream = false;
  std::vector<PageFile> pages;
  // Finds the page token in the bridge script: its first group is the token as a JSON string.
  std::string token_pattern;
  nlohmann::json steps = nlohmann::json::array();
};

// Reads the scenario once; an unreadable one leaves the defaults (nothing recorded, nothing played).
const Scenario& scenario();

}  // namespace kovalt::webview2_stand_in
