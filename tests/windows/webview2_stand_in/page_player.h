// The page's side of the run: the scenario's steps, played one after another once the page has loaded, each
// waiting for what it awaits (a script the launcher runs in the page, or a new load) or for its time limit.
#pragma once

#include <string>

namespace kovalt::webview2_stand_in {

void page_loaded(int load);
void script_ran(const std::string& script);
// The name of the step being played, for the record.
std::string current_step();

}  // namespace kovalt::webview2_stand_in
