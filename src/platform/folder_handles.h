// The system's side of OpenFolder: folders held open, and what is below them, never followed through a link.
#pragma once

#include "platform/file_metadata.h"
#include "platform/native_handle.h"

#include <filesystem>
#include <optional>
#include <string>

namespace kovalt::platform::folder_handles {

// The folder itself is the caller's: a link to it is followed.
NativeHandle open_folder(const std::filesystem::path& folder);
// A real folder of that name in the folder; kNoHandle for anything else, a link to a folder included.
NativeHandle open_subfolder(NativeHandle folder, const std::string& name);
// What is at the name in the folder; nothing for a link.
std::optional<FileMetadata> entry_metadata(NativeHandle folder, const std::string& name);
void close_folder(NativeHandle folder);

}  // namespace kovalt::platform::folder_handles
