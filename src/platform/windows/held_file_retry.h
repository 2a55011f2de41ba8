// Windows refuses to replace a file that another program holds open, however briefly: a virus scanner or
// the search indexer looking at a fresh file, another launcher reading its settings. A move that finds its
// target or its file held so is tried again for a moment.
#pragma once

#include <windows.h>

#include <functional>

namespace kovalt::platform::windows {

// Runs `move` (true on success, else the error in GetLastError) until it succeeds, fails for another reason
// or about a second has passed. `target_attributes` tells what is in the place the file goes to
// (INVALID_FILE_ATTRIBUTES: nothing, or unknown): a folder or a read-only file there is no passing hold.
// 0 on success, else the last error.
DWORD move_retrying_while_held(const std::function<bool()>& move, const std::function<DWORD()>& target_attributes);

}  // namespace kovalt::platform::windows
