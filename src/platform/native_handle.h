// The system's own handle of an open file, folder or socket, held as one number on every system: a
// descriptor on Linux, a HANDLE or SOCKET on Windows. Every one of them is invalid as -1.
#pragma once

#include <cstdint>

namespace kovalt::platform {

using NativeHandle = std::intptr_t;
inline constexpr NativeHandle kNoHandle = -1;

}  // namespace kovalt::platform
