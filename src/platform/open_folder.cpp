#include "platform/file_metadata.h"
#include "platform/file_stream.h"

namespace kovalt::platform {

namespace {

// Enough for the folders of a large build, well within what a process may hold open.
constexpr std::size_t kMostFoldersHeld = 256;

constexpr char kSeparators[] = {'/', static_cast<char>(std::filesystem::path::preferred_separator), '\0'};

}  // namespace

OpenFolder::OpenFolder(const std::filesystem::path& folder) : folder_(FolderHandle::open(folder)) {}

std::optional<FileMetadata> OpenFolder::file_metadata(std::string_view relative) {
  std::string_view name;
  const auto& folder = folder_holding(relative, name);
  if (!folder) return std::nullopt;
  return folder->metadata(name);
}

// The folder handle refuses a name that is empty, "." or "..", wherever it stands in the path.
const Result<FolderHandle>& OpenFolder::folder_holding(std::string_view relative, std::string_view& name) {
  const auto split = relative.find_last_of(kSeparators);
  name = relative.substr(split == std::string_view::npos ? 0 : split + 1);
  return split == std::string_view::npos ? folder_ : folder_at(relative.substr(0, split));
}

const Result<FolderHandle>& OpenFolder::folder_at(std::string_view relative) {
  if (const auto found = below_.find(std::string(relative)); found != below_.end()) return found->second;
  std::string_view name;
  const auto& parent = folder_holding(relative, name);
  auto opened = parent ? parent->open_folder(name) : Failure{parent.error()};
  if (below_.size() >= kMostFoldersHeld) below_.clear();  // the parent has served
  return below_.emplace(relative, std::move(opened)).first->second;
}

Result<void> FileStream::open_below(OpenFolder& folder, std::string_view relative) {
  close();
  std::string_view name;
  const auto& holder = folder.folder_holding(relative, name);
  if (!holder) return Failure{holder.error()};
  auto opened = holder->open_file(name);
  if (!opened) return Failure{opened.error()};
  *this = std::move(*opened);
  return {};
}

}  // namespace kovalt::platform
