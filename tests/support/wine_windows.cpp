/*
 * Wine's ntdll exports wine_get_version, which the ntdll of Windows lacks, so finding that export
 * means wine.
 */
#include "support/wine.h"

#include <windows.h>

namespace kovalt::test {

bool running_under_wine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

}  // namespace kovalt::test
