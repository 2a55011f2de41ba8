// Names of one file or folder that every system holds exactly as written. Windows treats some names as
// devices (AUX.pbo reaches a port, not a file), drops a trailing dot or space (a.pbo. opens a.pbo) and refuses
// control and some punctuation characters; a build laid out under such a name would be a different, or no,
// file there. Such names are refused on every system, so that a build is laid out the same everywhere.
#pragma once

#include <string_view>

namespace kovalt {

// False for an empty name, "." and "..", a name holding a control character or one of <>:"/\|?*, a name
// ending with a dot or a space, and the device names CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0 to COM9 and
// LPT0 to LPT9 in any letter case, also with an extension (nul.txt).
bool is_portable_name(std::string_view name);

}  // namespace kovalt
