// Tells the player why the launcher cannot start or go on. The message goes to the error stream; a
// program started from the Start menu has none, and there a message box shows it instead.
#pragma once

#include <optional>
#include <string>

namespace kovalt::platform {

// A web page where the player can set right what stopped the launcher, and the question that offers it.
struct FailureRemedy {
  std::string question;
  std::string url;
};

// With a remedy, the box asks the question and opens the page in the default browser when the player
// agrees; the error stream gets the page's address.
void report_failure(const std::string& message, const std::optional<FailureRemedy>& remedy = std::nullopt);

}  // namespace kovalt::platform
