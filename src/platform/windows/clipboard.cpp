// The system's clip.exe takes the text on its standard input and keeps it on the clipboard after the
// launcher has gone.
#include "platform/clipboard.h"

#include "platform/windows/child_process.h"

namespace kovalt::platform {

Result<void> copy_to_clipboard(AppHandle&, const std::string& text) {
  return run_with_input(L"clip.exe", L"clip.exe", text);
}

}  // namespace kovalt::platform
