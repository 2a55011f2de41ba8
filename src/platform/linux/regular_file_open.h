// Opening a file that must be a regular one, without ever waiting: a pipe opened plainly waits for its other
// end, so every open asks not to wait, and the file is kept only once the open handle shows a regular file.
#pragma once

#include "platform/file_stream.h"
#include "platform/result.h"

namespace kovalt::platform {

// The open flags of a stream's mode: a writing mode never follows a link at the name itself.
int open_flags(FileStream::Mode mode);

// openat with `flags` (made files get 0666 less the umask), asked again when a signal cut it short. A pipe, a
// socket, a device or a folder at the name fails it with the text kNotARegularFile; the descriptor it gives
// waits for reads and writes as the flags say.
Result<int> open_regular_file(int folder_fd, const char* name, int flags);

}  // namespace kovalt::platform
