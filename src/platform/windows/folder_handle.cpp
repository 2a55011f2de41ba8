// Names are opened below a held folder with NtCreateFile (its handle as RootDirectory, FILE_OPEN_REPARSE_POINT),
// listed with NtQueryDirectoryFile and removed through their own handles, so that no full path is resolved
// again.
#include "platform/folder_handle.h"

#include "platform/file_stream.h"
#include "platform/os_error.h"
#include "platform/windows/handle_metadata.h"
#include "platform/windows/long_path.h"
#include "platform/windows/wide_text.h"

#include <windows.h>
#include <winternl.h>

#include <utility>
#include <vector>

extern "C" NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE file, HANDLE event, PIO_APC_ROUTINE apc_routine,
                                               PVOID apc_context, PIO_STATUS_BLOCK io, PVOID information, ULONG length,
                                               FILE_INFORMATION_CLASS information_class, BOOLEAN single_entry,
                                               PUNICODE_STRING name, BOOLEAN restart);
extern "C" NTSTATUS NTAPI NtQueryAttributesFile(POBJECT_ATTRIBUTES attributes, PFILE_BASIC_INFORMATION information);

namespace kovalt::platform {

namespace {

constexpr NTSTATUS kNoMoreFiles = static_cast<NTSTATUS>(0x80000006);  // STATUS_NO_MORE_FILES
constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr ULONG kListingSize = 64 * 1024;
// What a held folder is opened for: to be listed, walked through and described.
constexpr ACCESS_MASK kFolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES;

// FileDispositionInfoEx of Windows 10 1607 and its flags, which the headers show only to builds for that
// version on: this one runs on older systems too and falls back where the class is unknown.
constexpr auto kDispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
constexpr DWORD kDispositionDelete = 0x1;
constexpr DWORD kDispositionPosixSemantics = 0x2;
struct DispositionInfoEx {
  DWORD flags;
};

HANDLE native(NativeHandle handle) { return reinterpret_cast<HANDLE>(handle); }

Failure failure(DWORD code) { return Failure{os_error_text(static_cast<int>(code))}; }
Failure failure_of_status(NTSTATUS status) { return failure(RtlNtStatusToDosError(status)); }

// The system opened something other than what was listed: a link that it followed all the same (wine does,
// for a Linux link), or another entry put in the listed one's place.
Failure not_the_listed_entry() { return failure(ERROR_CANT_RESOLVE_FILENAME); }

bool is_missing(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

// One name of the folder, never a path that walks on from it. The empty name is the folder itself.
bool is_single_name(std::wstring_view name) {
  return name != L"." && name != L".." && name.find_first_of(L"\\/") == std::wstring_view::npos &&
         name.find(L'\0') == std::wstring_view::npos && name.size() * sizeof(wchar_t) <= 0xFFFE;
}

// Opens the entry of that name below the folder with the NtCreateFile options given.
NTSTATUS open_below(HANDLE folder, std::wstring& name, ACCESS_MASK access, ULONG options, HANDLE& opened) {
  const auto bytes = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  UNICODE_STRING object_name{bytes, bytes, name.data()};
  OBJECT_ATTRIBUTES attributes{};
  InitializeObjectAttributes(&attributes, &object_name, OBJ_CASE_INSENSITIVE, folder, nullptr);
  IO_STATUS_BLOCK io{};
  return NtCreateFile(&opened, access | SYNCHRONIZE, &attributes, &io, nullptr, 0, kShareAll, FILE_OPEN,
                      options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
}

// The entry itself: a link is opened, not what it leads to.
NTSTATUS open_itself(HANDLE folder, std::wstring& name, ACCESS_MASK access, ULONG options, HANDLE& opened) {
  return open_below(folder, name, access, options | FILE_OPEN_REPARSE_POINT, opened);
}

// Wine opens what a Linux link to a folder leads to even when asked for the link itself, and shows the link
// only when it is looked up by its full name. (It makes no link to a file.) Where the name cannot be looked
// up, the opened folder's own attributes stand.
bool shows_as_link_by_name(HANDLE folder, const std::wstring& name) {
  // The system's own name of the folder, as long as a name can be.
  std::vector<unsigned char> buffer(sizeof(UNICODE_STRING) + 0x10000);
  ULONG length = 0;
  if (!NT_SUCCESS(
          NtQueryObject(folder, ObjectNameInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &length)))
    return false;
  const auto* folder_name = reinterpret_cast<const UNICODE_STRING*>(buffer.data());
  std::wstring full(folder_name->Buffer, folder_name->Length / sizeof(wchar_t));
  if (!full.ends_with(L'\\')) full += L'\\';
  full += name;
  if (full.size() * sizeof(wchar_t) > 0xFFFE) return false;
  const auto bytes = static_cast<USHORT>(full.size() * sizeof(wchar_t));
  UNICODE_STRING object_name{bytes, bytes, full.data()};
  OBJECT_ATTRIBUTES attributes{};
  InitializeObjectAttributes(&attributes, &object_name, OBJ_CASE_INSENSITIVE, nullptr, nullptr);
  FILE_BASIC_INFORMATION info{};
  return NT_SUCCESS(NtQueryAttributesFile(&attributes, &info)) && (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

enum class EntryKind { plain, link, served_by_filter };

EntryKind kind_of(HANDLE opened, HANDLE folder, const std::wstring& name) {
  FILE_ATTRIBUTE_TAG_INFO info{};
  if (!GetFileInformationByHandleEx(opened, FileAttributeTagInfo, &info, sizeof info)) return EntryKind::link;
  if (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
    return IsReparseTagNameSurrogate(info.ReparseTag) ? EntryKind::link : EntryKind::served_by_filter;
  if (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY && shows_as_link_by_name(folder, name)) return EntryKind::link;
  return EntryKind::plain;
}

// Opens the entry of that name for what it holds. A link (a symbolic link, a junction or another reparse
// point that names something else) is refused; other reparse points (compressed, deduplicated or cloud
// files) are opened through the filter that serves their content.
Result<HANDLE> open_content(HANDLE folder, std::wstring& name, ACCESS_MASK access, ULONG options) {
  if (name.empty() || !is_single_name(name)) return failure(ERROR_INVALID_NAME);
  const auto open = [&](ULONG extra_options) -> Result<HANDLE> {
    HANDLE opened = nullptr;
    const NTSTATUS status = open_below(folder, name, access | FILE_READ_ATTRIBUTES,
                                       options | extra_options | FILE_OPEN_FOR_BACKUP_INTENT, opened);
    if (!NT_SUCCESS(status)) return failure_of_status(status);
    return opened;
  };
  const auto itself = open(FILE_OPEN_REPARSE_POINT);
  if (!itself) return itself;
  const EntryKind kind = kind_of(*itself, folder, name);
  if (kind == EntryKind::plain) return itself;
  CloseHandle(*itself);
  if (kind != EntryKind::served_by_filter) return not_the_listed_entry();
  return open(0);
}

struct OpenedEntry {
  DWORD attributes = 0;
  FileIdentity identity;

  bool is_real_folder() const {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
  }
  // Whether this is the listed entry: the same kind, and the same file where the listing gave its number.
  bool is(const DirectoryEntry& entry) const {
    return is_real_folder() == entry.is_folder && (entry.index == 0 || identity.index == entry.index);
  }
};

std::optional<OpenedEntry> describe(HANDLE opened) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(opened, &info)) return std::nullopt;
  return OpenedEntry{
      info.dwFileAttributes,
      {info.dwVolumeSerialNumber, (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow}};
}

DirectoryEntry entry_of(const FILE_ID_FULL_DIR_INFORMATION& found) {
  const std::wstring_view name(found.FileName, found.FileNameLength / sizeof(wchar_t));
  const bool is_folder =
      (found.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(found.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
  return {windows::to_utf8(name), is_folder, static_cast<std::uint64_t>(found.FileId.QuadPart)};
}

// Marks the opened entry for deletion; it goes when its last handle is closed. The POSIX form takes its name
// away at once, even while another program holds it open; where it is refused (systems before Windows 10
// 1607), the plain form is asked for.
Result<void> delete_through(HANDLE opened) {
  DispositionInfoEx posix{kDispositionDelete | kDispositionPosixSemantics};
  if (SetFileInformationByHandle(opened, kDispositionInfoEx, &posix, sizeof posix)) return {};
  FILE_DISPOSITION_INFO plain{TRUE};
  if (SetFileInformationByHandle(opened, FileDispositionInfo, &plain, sizeof plain)) return {};
  return failure(GetLastError());
}

}  // namespace

Result<FolderHandle> FolderHandle::open(const std::filesystem::path& folder) {
  const auto name = long_path(folder);
  if (!name) return Failure{name.error()};
  const HANDLE opened =
      CreateFileW(name->c_str(), kFolderAccess, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (opened == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return failure(error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : error);  // a folder is missing
  }
  FolderHandle handle(reinterpret_cast<NativeHandle>(opened));
  const auto described = describe(opened);
  if (!described || !(described->attributes & FILE_ATTRIBUTE_DIRECTORY)) return failure(ERROR_DIRECTORY);
  return handle;
}

FolderHandle::FolderHandle(FolderHandle&& other) noexcept : handle_(std::exchange(other.handle_, kNoHandle)) {}

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept {
  std::swap(handle_, other.handle_);
  return *this;
}

FolderHandle::~FolderHandle() {
  if (handle_ != kNoHandle) CloseHandle(native(handle_));
}

Result<std::vector<DirectoryEntry>> FolderHandle::entries() const {
  std::vector<DirectoryEntry> entries;
  std::vector<ULONGLONG> buffer(kListingSize / sizeof(ULONGLONG));  // aligned as the records need
  for (bool first = true;; first = false) {
    IO_STATUS_BLOCK io{};
    const NTSTATUS status = NtQueryDirectoryFile(native(handle_), nullptr, nullptr, nullptr, &io, buffer.data(),
                                                 kListingSize, FileIdFullDirectoryInformation, FALSE, nullptr, first);
    if (status == kNoMoreFiles) return entries;
    if (!NT_SUCCESS(status)) return failure_of_status(status);
    for (auto* record = reinterpret_cast<const unsigned char*>(buffer.data());;) {
      const auto& found = *reinterpret_cast<const FILE_ID_FULL_DIR_INFORMATION*>(record);
      auto entry = entry_of(found);
      if (entry.name != "." && entry.name != "..") entries.push_back(std::move(entry));
      if (found.NextEntryOffset == 0) break;
      record += found.NextEntryOffset;
    }
  }
}

Result<FolderHandle> FolderHandle::open_folder(std::string_view name) const {
  // The entry is looked up by its name in a listing of its own, as the file system matches names (in any
  // letter case), so that what is opened can be held to what was listed.
  std::wstring wide = windows::to_wide(name);
  std::wstring itself;
  if (wide.empty() || !is_single_name(wide)) return failure(ERROR_INVALID_NAME);
  HANDLE listing = nullptr;
  if (const NTSTATUS status = open_itself(native(handle_), itself, FILE_LIST_DIRECTORY, FILE_DIRECTORY_FILE, listing);
      !NT_SUCCESS(status))
    return failure_of_status(status);
  std::vector<ULONGLONG> buffer(kListingSize / sizeof(ULONGLONG));
  const auto bytes = static_cast<USHORT>(wide.size() * sizeof(wchar_t));
  UNICODE_STRING pattern{bytes, bytes, wide.data()};
  IO_STATUS_BLOCK io{};
  const NTSTATUS status = NtQueryDirectoryFile(listing, nullptr, nullptr, nullptr, &io, buffer.data(), kListingSize,
                                               FileIdFullDirectoryInformation, TRUE, &pattern, TRUE);
  CloseHandle(listing);
  if (!NT_SUCCESS(status) || status == kNoMoreFiles)
    return failure(status == kNoMoreFiles ? ERROR_FILE_NOT_FOUND : RtlNtStatusToDosError(status));
  const auto& found = *reinterpret_cast<const FILE_ID_FULL_DIR_INFORMATION*>(buffer.data());
  const auto entry = entry_of(found);
  if (entry.is_folder) return open_folder(entry);
  // A reparse point on a folder: a link is refused there, a folder whose content a filter serves is opened.
  if (!(found.FileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return not_the_listed_entry();
  const auto served = open_content(native(handle_), wide, kFolderAccess, FILE_DIRECTORY_FILE);
  if (!served) return Failure{served.error()};
  FolderHandle folder(reinterpret_cast<NativeHandle>(*served));
  const auto described = describe(*served);
  if (!described || (entry.index != 0 && described->identity.index != entry.index)) return not_the_listed_entry();
  return folder;
}

Result<FolderHandle> FolderHandle::open_folder(const DirectoryEntry& entry) const {
  std::wstring name = windows::to_wide(entry.name);
  if (name.empty() || !is_single_name(name)) return failure(ERROR_INVALID_NAME);
  HANDLE opened = nullptr;
  if (const NTSTATUS status = open_itself(native(handle_), name, kFolderAccess, FILE_DIRECTORY_FILE, opened);
      !NT_SUCCESS(status))
    return failure_of_status(status);
  FolderHandle folder(reinterpret_cast<NativeHandle>(opened));
  const auto described = describe(opened);
  if (!described || !entry.is_folder || !described->is(entry)) return not_the_listed_entry();
  return folder;
}

Result<void> FolderHandle::remove(const DirectoryEntry& entry) const {
  std::wstring name = windows::to_wide(entry.name);
  if (name.empty() || !is_single_name(name)) return failure(ERROR_INVALID_NAME);
  HANDLE opened = nullptr;
  if (const NTSTATUS status = open_itself(native(handle_), name, DELETE | FILE_READ_ATTRIBUTES,
                                          entry.is_folder ? FILE_DIRECTORY_FILE : 0, opened);
      !NT_SUCCESS(status)) {
    const DWORD error = RtlNtStatusToDosError(status);
    if (is_missing(error)) return {};
    return failure(error);
  }
  const auto described = describe(opened);
  auto removed = described && described->is(entry) ? delete_through(opened) : not_the_listed_entry();
  CloseHandle(opened);  // an entry marked for deletion goes now
  return removed;
}

std::optional<FileIdentity> FolderHandle::identity(std::string_view name) const {
  std::wstring wide = windows::to_wide(name);
  if (wide.empty() || !is_single_name(wide)) return std::nullopt;
  HANDLE opened = nullptr;
  if (!NT_SUCCESS(open_itself(native(handle_), wide, FILE_READ_ATTRIBUTES, 0, opened))) return std::nullopt;
  const auto described = describe(opened);
  CloseHandle(opened);
  if (!described) return std::nullopt;
  return described->identity;
}

std::optional<FileMetadata> FolderHandle::metadata(std::string_view name) const {
  std::wstring wide = windows::to_wide(name);
  const auto opened = open_content(native(handle_), wide, 0, 0);
  if (!opened) return std::nullopt;
  auto meta = metadata_of(*opened);
  CloseHandle(*opened);
  return meta;
}

Result<FileStream> FolderHandle::open_file(std::string_view name) const {
  std::wstring wide = windows::to_wide(name);
  const auto opened = open_content(native(handle_), wide, GENERIC_READ, FILE_NON_DIRECTORY_FILE | FILE_SEQUENTIAL_ONLY);
  if (!opened) return Failure{opened.error()};
  return FileStream::reading(reinterpret_cast<NativeHandle>(*opened));
}

}  // namespace kovalt::platform
