/*
 * Writes the message, and the remedy's URL when given, to standard error, each on its own flushed
 * line.
 */
#include "platform/failure_report.h"

#include <iostream>

namespace kovalt::platform {

void report_failure(const std::string& message, const std::optional<FailureRemedy>& remedy) {
  std::cerr << message << std::endl;
  if (remedy) std::cerr << remedy->url << std::endl;
}

}  // namespace kovalt::platform
