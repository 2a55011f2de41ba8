// The stand-in's WebView2Loader.dll: the loader's exported functions, and the test hooks that it sets up in
// the launcher it was loaded into (its failure boxes are recorded instead of shown).
#include "browser.h"
#include "browser_thread.h"
#include "record.h"
#include "scenario.h"
#include "text.h"

#include <windows.h>
#include <shellapi.h>

#include <cstring>

namespace kovalt::webview2_stand_in {

namespace {

int WINAPI recorded_message_box(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  const char* handler = handler_running();
  record({{"message_box", utf8(text)}, {"caption", utf8(caption)}, {"type", type}, {"owner", owner != nullptr},
          {"inside_handler", handler ? handler : ""}});
  // A real box runs its own message loop until the player answers.
  run_modal_loop(200);
  if ((type & MB_TYPEMASK) != MB_YESNO) return IDOK;
  return scenario().box_answer == "yes" ? IDYES : IDNO;
}

// Points the executable's import of `function` from `library` at `replacement`; returns what it pointed at.
void* patch_import(const char* library, const char* function, void* replacement) {
  auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const auto& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (!directory.VirtualAddress) return nullptr;
  for (auto* import = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress); import->Name;
       ++import) {
    if (_stricmp(reinterpret_cast<const char*>(base + import->Name), library) != 0) continue;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* by_name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), function) != 0) continue;
      DWORD protection = 0;
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &protection);
      void* original = reinterpret_cast<void*>(slots->u1.Function);
      slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, protection, &protection);
      return original;
    }
  }
  return nullptr;
}

using ShellExecuteFunction = HINSTANCE(WINAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);
ShellExecuteFunction system_shell_execute = nullptr;

// Links handed to the shell are recorded, not opened (no browser, no Steam here); programs, such as the
// update's installer, start as they would.
HINSTANCE WINAPI recorded_shell_execute(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters,
                                        LPCWSTR folder, INT show) {
  const bool program = file && GetFileAttributesW(file) != INVALID_FILE_ATTRIBUTES;
  const char* handler = handler_running();
  record({{"shell_execute", utf8(file)}, {"verb", utf8(verb)}, {"parameters", utf8(parameters)},
          {"started", program}, {"inside_handler", handler ? handler : ""},
          {"on_browser_thread", on_browser_thread_quietly()}});
  if (program && system_shell_execute) return system_shell_execute(owner, verb, file, parameters, folder, show);
  return reinterpret_cast<HINSTANCE>(42);  // above 32: opened
}

// Pages that the launcher opens in the browser on its way out.
BOOL WINAPI recorded_shell_execute_ex(SHELLEXECUTEINFOW* info) {
  const char* handler = handler_running();
  record({{"shell_execute", utf8(info->lpFile)},
          {"verb", utf8(info->lpVerb)},
          {"parameters", utf8(info->lpParameters)},
          {"started", false},
          {"waits_for_hand_over", (info->fMask & SEE_MASK_NOASYNC) != 0},
          {"inside_handler", handler ? handler : ""},
          {"on_browser_thread", on_browser_thread_quietly()}});
  info->hInstApp = reinterpret_cast<HINSTANCE>(42);
  return TRUE;
}

bool started = false;

void start_once() {
  if (started) return;
  started = true;
  const Scenario& plan = scenario();
  if (!plan.record.empty()) open_record(plan.record);
  patch_import("user32.dll", "MessageBoxW", reinterpret_cast<void*>(&recorded_message_box));
  system_shell_execute = reinterpret_cast<ShellExecuteFunction>(
      patch_import("shell32.dll", "ShellExecuteW", reinterpret_cast<void*>(&recorded_shell_execute)));
  patch_import("shell32.dll", "ShellExecuteExW", reinterpret_cast<void*>(&recorded_shell_execute_ex));
  // As when started from the Start menu: no standard error stream to write to (the C runtime keeps its own).
  if (plan.no_error_stream) SetStdHandle(STD_ERROR_HANDLE, nullptr);
  record({{"loaded", true}});
}

}  // namespace

}  // namespace kovalt::webview2_stand_in

using namespace kovalt::webview2_stand_in;

extern "C" {

HRESULT WINAPI CreateCoreWebView2EnvironmentWithOptions(PCWSTR browser_folder, PCWSTR user_data_folder,
                                                        ICoreWebView2EnvironmentOptions* options,
                                                        ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  (void)browser_folder;
  start_once();
  return create_environment(user_data_folder, options, handler);
}

HRESULT WINAPI CreateCoreWebView2Environment(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  start_once();
  return create_environment(nullptr, nullptr, handler);
}

HRESULT WINAPI GetAvailableCoreWebView2BrowserVersionString(PCWSTR browser_folder, LPWSTR* version) {
  (void)browser_folder;
  start_once();
  if (!version) return E_POINTER;
  if (scenario().fail == "runtime") {
    *version = nullptr;
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  }
  return hand_out(L"131.0.2903.40", version);
}

HRESULT WINAPI GetAvailableCoreWebView2BrowserVersionStringWithOptions(PCWSTR browser_folder,
                                                                       ICoreWebView2EnvironmentOptions* options,
                                                                       LPWSTR* version) {
  (void)options;
  return GetAvailableCoreWebView2BrowserVersionString(browser_folder, version);
}

HRESULT WINAPI CompareBrowserVersions(PCWSTR first, PCWSTR second, int* result) {
  if (!first || !second || !result) return E_POINTER;
  *result = wcscmp(first, second) < 0 ? -1 : wcscmp(first, second) > 0 ? 1 : 0;
  return S_OK;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID process_ending) {
  // The process is ending (not a FreeLibrary): report what the launcher still held.
  if (reason == DLL_PROCESS_DETACH && process_ending && started) record_process_end();
  return TRUE;
}

}  // extern "C"
