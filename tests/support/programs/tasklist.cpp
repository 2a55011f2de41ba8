// Wine's tasklist prints nothing; the tests' wine prefix gets this one in its place. It answers the one
// question the launcher asks, tasklist /FI "IMAGENAME eq <name>" /NH /FO CSV, from the system's process
// list: one CSV line per process of that name (any case), its first field the quoted image name.
#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <string>

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  const std::wstring filter_prefix = L"IMAGENAME eq ";
  std::wstring name;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::wstring(argv[i]) == L"/FI" && std::wstring(argv[i + 1]).starts_with(filter_prefix))
      name = std::wstring(argv[i + 1]).substr(filter_prefix.size());
  LocalFree(argv);
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 1;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (bool more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (CompareStringOrdinal(entry.szExeFile, -1, name.c_str(), -1, TRUE) != CSTR_EQUAL) continue;
    char utf8[MAX_PATH * 4];
    WideCharToMultiByte(CP_UTF8, 0, entry.szExeFile, -1, utf8, sizeof utf8, nullptr, nullptr);
    std::printf("\"%s\",\"%lu\",\"Console\",\"1\",\"1 K\"\r\n", utf8, entry.th32ProcessID);
  }
  CloseHandle(snapshot);
  return 0;
}
