// Whom the system names as the owner of an open file or link.
#pragma once

#include <windows.h>

namespace kovalt::platform::windows {

// Whether the open entry belongs to the user of this process, to the system (SYSTEM) or to the Administrators
// group: another account can make nothing in their names. False where the owner cannot be read.
bool owned_by_user_or_system(HANDLE opened);

}  // namespace kovalt::platform::windows
