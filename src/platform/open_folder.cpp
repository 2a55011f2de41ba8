#include "platform/file_metadata.h"
#include "platform/folder_handles.h"

namespace kovalt::platform {

namespace {

// Enough for the folders of a large build, well within what a process may hold open.
constexpr std::size_t kMostFoldersHeld = 256;

constexpr char kSeparators[] = {'/', static_cast<char>(std::filesystem::path::preferred_separator), '\0'};

// A name of an entry itself: nothing empty, and neither the folder itself nor the one above it.
bool is_entry_name(std::string_view part) { return !part.empty() && part != "." && part != ".."; }

}  // namespace

OpenFolder::OpenFolder(const std::filesystem::path& folder) : handle_(folder_handles::open_folder(folder)) {}

OpenFolder::~OpenFolder() {
  close_folders_below();
  if (handle_ != kNoHandle) folder_handles::close_folder(handle_);
}

std::optional<FileMetadata> OpenFolder::file_metadata(std::string_view relative) {
  std::string name;
  const NativeHandle folder = folder_holding(relative, name);
  if (folder == kNoHandle) return std::nullopt;
  return folder_handles::entry_metadata(folder, name);
}

NativeHandle OpenFolder::folder_holding(std::string_view relative, std::string& name) {
  const auto split = relative.find_last_of(kSeparators);
  name = relative.substr(split == std::string_view::npos ? 0 : split + 1);
  if (!is_entry_name(name)) return kNoHandle;
  return split == std::string_view::npos ? handle_ : folder_at(relative.substr(0, split));
}

NativeHandle OpenFolder::folder_at(std::string_view relative) {
  if (const auto found = below_.find(std::string(relative)); found != below_.end()) return found->second;
  std::string name;
  const NativeHandle parent = folder_holding(relative, name);
  const NativeHandle opened = parent == kNoHandle ? kNoHandle : folder_handles::open_subfolder(parent, name);
  if (below_.size() >= kMostFoldersHeld) close_folders_below();  // the parent has served
  below_.emplace(relative, opened);
  return opened;
}

void OpenFolder::close_folders_below() {
  for (const auto& [relative, handle] : below_)
    if (handle != kNoHandle) folder_handles::close_folder(handle);
  below_.clear();
}

}  // namespace kovalt::platform
