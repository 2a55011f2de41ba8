// The text of an operating-system error as the launcher shows it: "<message> (os error <code>)".
#pragma once

#include <string>

namespace kovalt::platform {

std::string os_error_text(int code);

}  // namespace kovalt::platform
