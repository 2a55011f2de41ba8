// Handing a file or link to the Windows shell, which opens it as a double click would.
#pragma once

#include "platform/result.h"

#include <string>
#include <string_view>

namespace kovalt::platform {

// ShellExecuteW with the verb "open", no working folder and the normal show state; fails with a text
// chosen by the shell's result code, which names what was handed over as `handed` ("the link").
Result<void> shell_open(const std::wstring& file, const std::wstring& parameters, std::string_view handed);

}  // namespace kovalt::platform
