// A virus scanner or the search indexer opens a fresh file for a moment without letting others replace,
// rename or delete it meanwhile; a move that finds one of its files held so is tried again for a moment.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace kovalt::platform::windows {

// Runs `move` (true on success, else the error in GetLastError) until it succeeds, fails for another reason
// or about a second has passed. `target` is where the file goes: a folder in its place is no passing hold.
// 0 on success, else the last error.
DWORD move_retrying_while_held(const std::function<bool()>& move, const std::wstring& target);

}  // namespace kovalt::platform::windows
