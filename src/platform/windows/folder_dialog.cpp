#include "platform/folder_dialog.h"

#include "platform/window_thread_call.h"
#include "platform/windows/wide_text.h"

#include <windows.h>
#include <shobjidl.h>

namespace kovalt::platform {

namespace {

// Releases the COM object when it leaves scope.
template <class Interface>
struct Held {
  Interface* object = nullptr;
  ~Held() {
    if (object) object->Release();
  }
};

// Runs on the window thread, whose COM apartment the dialog needs; the dialog runs its own message loop
// until the player chooses.
std::optional<std::filesystem::path> show_dialog(const std::wstring& title) {
  Held<IFileOpenDialog> dialog;
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                              reinterpret_cast<void**>(&dialog.object))))
    return std::nullopt;
  FILEOPENDIALOGOPTIONS options = 0;
  dialog.object->GetOptions(&options);
  // Only folders, and only ones of the file system: a choice without a local path is no choice.
  dialog.object->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM);
  dialog.object->SetTitle(title.c_str());
  if (FAILED(dialog.object->Show(GetActiveWindow()))) return std::nullopt;  // cancelled
  Held<IShellItem> chosen;
  if (FAILED(dialog.object->GetResult(&chosen.object))) return std::nullopt;
  wchar_t* path = nullptr;
  if (FAILED(chosen.object->GetDisplayName(SIGDN_FILESYSPATH, &path))) return std::nullopt;
  std::filesystem::path folder(path);
  CoTaskMemFree(path);
  return folder;
}

}  // namespace

std::optional<std::filesystem::path> choose_folder(AppHandle& app, const std::string& title) {
  return call_on_window_thread(app, [title = windows::to_wide(title)] { return show_dialog(title); });
}

}  // namespace kovalt::platform
