#include "platform/file_stream.h"

#include "platform/os_error.h"
#include "platform/windows/held_file_retry.h"
#include "platform/windows/long_path.h"

#include <windows.h>

#include <algorithm>
#include <vector>

namespace kovalt::platform {

namespace {

HANDLE file_handle(NativeHandle handle) { return reinterpret_cast<HANDLE>(handle); }

Failure last_error() { return Failure{os_error_text(static_cast<int>(GetLastError()))}; }

// One ReadFile or WriteFile moves at most this much.
constexpr std::size_t kMostPerCall = 1u << 30;

}  // namespace

Result<void> FileStream::open(const std::filesystem::path& path, Mode mode) {
  close();
  DWORD access = GENERIC_WRITE;
  DWORD disposition = OPEN_EXISTING;
  DWORD flags = FILE_ATTRIBUTE_NORMAL;
  switch (mode) {
    case Mode::read:
      access = GENERIC_READ;
      // The files are read once from start to end: let the system read ahead generously.
      flags |= FILE_FLAG_SEQUENTIAL_SCAN;
      break;
    case Mode::create_truncate: disposition = OPEN_ALWAYS; break;  // emptied once known not to be a link
    // Appending rights alone: the system writes each block at the end of the file as it then is.
    case Mode::append: access = FILE_APPEND_DATA; break;
    case Mode::create_append:
      access = FILE_APPEND_DATA;
      disposition = OPEN_ALWAYS;
      break;
    case Mode::create_new: disposition = CREATE_NEW; break;
  }
  // Others may read, write, rename and delete a file that is read or appended to by many writers meanwhile,
  // as on other systems; one that is written otherwise they may only read, and it can be moved through this
  // handle.
  DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  // A writing mode opens a link at the path itself rather than what it names, and refuses it below.
  if (mode != Mode::read) {
    access |= FILE_READ_ATTRIBUTES;
    flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  }
  if (mode != Mode::read && mode != Mode::create_append) {
    access |= DELETE;
    sharing = FILE_SHARE_READ;
  }
  const auto name = long_path(path);
  if (!name) return Failure{name.error()};
  const HANDLE file = CreateFileW(name->c_str(), access, sharing, nullptr, disposition, flags, nullptr);
  if (file == INVALID_HANDLE_VALUE) return last_error();
  handle_ = reinterpret_cast<NativeHandle>(file);
  path_ = path;
  if (mode == Mode::read) return {};
  const auto fail = [this](Failure failure) {
    close();
    return failure;
  };
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) return fail(last_error());
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return fail(Failure{os_error_text(ERROR_CANT_RESOLVE_FILENAME)});
  if (mode == Mode::create_truncate && !SetEndOfFile(file)) return fail(last_error());
  return {};
}

FileStream FileStream::reading(NativeHandle opened) {
  FileStream stream;
  stream.handle_ = opened;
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

Result<void> FileStream::move_over(const std::filesystem::path& target) {
  const auto long_target = long_path(target);
  if (!long_target) return Failure{long_target.error()};
  const std::wstring& name = *long_target;
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->ReplaceIfExists = TRUE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
  std::copy(name.begin(), name.end(), rename->FileName);  // the buffer's zeros end the name
  const DWORD error = windows::move_retrying_while_held(
      [&] {
        return SetFileInformationByHandle(file_handle(handle_), FileRenameInfo, rename,
                                          static_cast<DWORD>(buffer.size())) != FALSE;
      },
      name);
  if (error != 0) return Failure{os_error_text(static_cast<int>(error))};
  close();
  return {};
}

void FileStream::close() {
  if (handle_ != kNoHandle) CloseHandle(file_handle(handle_));
  handle_ = kNoHandle;
}

}  // namespace kovalt::platform
