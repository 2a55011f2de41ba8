// The text of an operating-system error as the launcher shows it: "<message> (os error <code>)".
#pragma once

#include <string>
#include <system_error>

namespace kovalt::platform {

std::string os_error_text(int code);

// The same for an error of the standard library's file functions. On Windows these carry either the
// system's code or a C library errno value; an errno value is told as the system code that stands for it.
std::string os_error_text(const std::error_code& error);

}  // namespace kovalt::platform
