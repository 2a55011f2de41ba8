#include "platform/failure_report.h"

#include <iostream>

namespace kovalt::platform {

void report_failure(const std::string& message) { std::cerr << message << std::endl; }

}  // namespace kovalt::platform
