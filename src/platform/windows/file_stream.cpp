#include "platform/file_stream.h"

#include "platform/folder_handle.h"
#include "platform/os_error.h"
#include "platform/windows/entry_open.h"
#include "platform/windows/handle_metadata.h"
#include "platform/windows/held_file_retry.h"
#include "platform/windows/long_path.h"
#include "platform/windows/stream_open.h"
#include "platform/windows/wide_text.h"

#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace kovalt::platform {

namespace {

HANDLE file_handle(NativeHandle handle) { return reinterpret_cast<HANDLE>(handle); }

Failure last_error() { return Failure{os_error_text(static_cast<int>(GetLastError()))}; }

constexpr DWORD kNoSuchDevice = 433;  // ERROR_NO_SUCH_DEVICE, which these headers lack

// One ReadFile or WriteFile moves at most this much.
constexpr std::size_t kMostPerCall = 1u << 30;

// FileRenameInformationEx of Windows 10 and its flags, which the headers show only to builds for that version
// on: this one runs on older systems too and falls back to FileRenameInformation where they are unknown.
constexpr auto kRenameInformationEx = static_cast<FILE_INFORMATION_CLASS>(65);
constexpr ULONG kRenameReplaceIfExists = 0x1;  // also FileRenameInformation's ReplaceIfExists
constexpr ULONG kRenamePosixSemantics = 0x2;
constexpr ULONG kRenameIgnoreReadOnly = 0x40;  // Windows 10 1809 on
// FILE_RENAME_INFORMATION, whose first member is the flags of the extended form.
struct RenameInformation {
  ULONG flags;
  HANDLE root_directory;
  ULONG name_length;
  WCHAR name[1];
};

// What is at the name in the folder now, for the held-file retry; INVALID_FILE_ATTRIBUTES when nothing is.
DWORD attributes_below(HANDLE folder, std::wstring_view name) {
  HANDLE opened = nullptr;
  if (!NT_SUCCESS(windows::open_itself(folder, name, {}, opened))) return INVALID_FILE_ATTRIBUTES;
  const windows::ScopedHandle held(opened);
  FILE_BASIC_INFO info{};
  return GetFileInformationByHandleEx(opened, FileBasicInfo, &info, sizeof info) ? info.FileAttributes
                                                                                 : INVALID_FILE_ATTRIBUTES;
}

}  // namespace

Result<void> FileStream::open(const std::filesystem::path& path, Mode mode) {
  close();
  const auto how = windows::stream_open(mode);
  // A folder opens as well, to be refused below with a text that says what it is.
  DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS;
  // The files are read once from start to end: let the system read ahead generously. A writing mode opens a
  // link at the path itself rather than what it names, and refuses it below.
  flags |= mode == Mode::read ? FILE_FLAG_SEQUENTIAL_SCAN : FILE_FLAG_OPEN_REPARSE_POINT;
  const auto name = long_path(path);
  if (!name) return Failure{name.error()};
  const HANDLE file = CreateFileW(name->c_str(), how.access, how.sharing, nullptr, how.disposition, flags, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // A socket that the system opens in no way (wine says it is no device) is no file either.
    if (GetLastError() == kNoSuchDevice) return Failure{std::string(kNotARegularFile)};
    return last_error();
  }
  handle_ = reinterpret_cast<NativeHandle>(file);
  const auto fail = [this](Failure failure) {
    close();
    return failure;
  };
  if (mode != Mode::read) {
    FILE_ATTRIBUTE_TAG_INFO info{};
    if (!GetFileInformationByHandleEx(file, FileAttributeTagInfo, &info, sizeof info)) return fail(last_error());
    if (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return fail(windows::not_the_listed_entry());
  }
  if (auto prepared = windows::prepare_stream_file(file, mode); !prepared) return fail(Failure{prepared.error()});
  return {};
}

FileStream FileStream::opened_as(NativeHandle opened, std::string_view name) {
  FileStream stream;
  stream.handle_ = opened;
  stream.name_ = name;
  return stream;
}

Result<std::size_t> FileStream::read(std::span<unsigned char> buffer) {
  std::size_t filled = 0;
  // Fill the whole chunk unless the file ends, so that chunks have the size the callers count with.
  while (filled < buffer.size()) {
    DWORD got = 0;
    const auto wanted = static_cast<DWORD>(std::min(buffer.size() - filled, kMostPerCall));
    if (!ReadFile(file_handle(handle_), buffer.data() + filled, wanted, &got, nullptr)) return last_error();
    if (got == 0) break;
    filled += got;
  }
  return filled;
}

Result<void> FileStream::write(std::span<const unsigned char> bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const auto count = static_cast<DWORD>(std::min(bytes.size(), kMostPerCall));
    if (!WriteFile(file_handle(handle_), bytes.data(), count, &written, nullptr)) return last_error();
    bytes = bytes.subspan(written);
  }
  return {};
}

std::optional<FileMetadata> FileStream::metadata() const { return metadata_of(file_handle(handle_)); }

// The open file itself is moved, to a name relative to the folder's handle: no path is resolved again. The
// POSIX form replaces a target that another program holds open; the plain form is asked for where the
// extended one is unknown (systems before Windows 10, wine).
Result<void> FileStream::move_over(const FolderHandle& folder, std::string_view target) {
  const std::wstring name = windows::to_wide(target);
  if (name.empty() || !windows::is_single_name(name)) return windows::failure(ERROR_INVALID_NAME);
  const HANDLE root = file_handle(folder.handle_);
  const std::size_t size = offsetof(RenameInformation, name) + name.size() * sizeof(wchar_t);
  std::vector<ULONGLONG> buffer(size / sizeof(ULONGLONG) + 1);  // aligned as the structure needs
  auto* rename = reinterpret_cast<RenameInformation*>(buffer.data());
  rename->root_directory = root;
  rename->name_length = static_cast<ULONG>(name.size() * sizeof(wchar_t));
  std::copy(name.begin(), name.end(), rename->name);
  const auto rename_as = [&](FILE_INFORMATION_CLASS form, ULONG flags) {
    rename->flags = flags;
    IO_STATUS_BLOCK io{};
    return NtSetInformationFile(file_handle(handle_), &io, rename, static_cast<ULONG>(size), form);
  };
  const auto move = [&] {
    if (NT_SUCCESS(
            rename_as(kRenameInformationEx, kRenameReplaceIfExists | kRenamePosixSemantics | kRenameIgnoreReadOnly)) ||
        NT_SUCCESS(rename_as(kRenameInformationEx, kRenameReplaceIfExists | kRenamePosixSemantics)))
      return true;
    const NTSTATUS status = rename_as(FileRenameInformation, kRenameReplaceIfExists);
    SetLastError(RtlNtStatusToDosError(status));
    return NT_SUCCESS(status);
  };
  const DWORD error = windows::move_retrying_while_held(move, [&] { return attributes_below(root, name); });
  if (error != 0) return windows::failure(error);
  close();
  return {};
}

void FileStream::close() {
  if (handle_ != kNoHandle) CloseHandle(file_handle(handle_));
  handle_ = kNoHandle;
  name_.clear();
}

}  // namespace kovalt::platform
