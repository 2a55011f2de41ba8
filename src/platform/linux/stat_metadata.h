// What the system's stat says, as the launcher describes a file.
#pragma once

#include "platform/file_metadata.h"

#include <sys/stat.h>

namespace kovalt::platform {

FileMetadata metadata_of(const struct stat& info);

}  // namespace kovalt::platform
