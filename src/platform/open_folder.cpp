#include "platform/file_metadata.h"
#include "platform/file_stream.h"
#include "platform/os_error.h"

namespace kovalt::platform {

namespace {

// Enough for the folders of a large build, well within what a process may hold open.
constexpr std::size_t kMostFoldersHeld = 256;

constexpr char kSeparators[] = {'/', static_cast<char>(std::filesystem::path::preferred_separator), '\0'};

}  // namespace

OpenFolder::OpenFolder(const FolderHandle* folder) : folder_(folder) {}

std::optional<FileMetadata> OpenFolder::file_metadata(std::string_view relative) {
  std::string_view name;
  const auto folder = folder_holding(relative, name);
  if (!folder) return std::nullopt;
  return (*folder)->metadata(name);
}

Result<FileStream> OpenFolder::open_file(std::string_view relative) {
  std::string_view name;
  const auto folder = folder_holding(relative, name);
  if (!folder) return Failure{folder.error()};
  return (*folder)->open_file(name);
}

// The folder handle refuses a name that is empty, "." or "..", wherever it stands in the path.
Result<const FolderHandle*> OpenFolder::folder_holding(std::string_view relative, std::string_view& name) {
  const auto split = relative.find_last_of(kSeparators);
  name = relative.substr(split == std::string_view::npos ? 0 : split + 1);
  if (split != std::string_view::npos) return folder_at(relative.substr(0, split));
  if (!folder_) return Failure{os_error_text(ENOENT)};
  return folder_;
}

Result<const FolderHandle*> OpenFolder::folder_at(std::string_view relative) {
  auto found = below_.find(std::string(relative));
  if (found == below_.end()) {
    std::string_view name;
    const auto parent = folder_holding(relative, name);
    auto opened = parent ? (*parent)->open_folder(name) : Failure{parent.error()};
    if (below_.size() >= kMostFoldersHeld) below_.clear();  // the parent has served
    found = below_.emplace(relative, std::move(opened)).first;
  }
  if (!found->second) return Failure{found->second.error()};
  return &*found->second;
}

}  // namespace kovalt::platform
