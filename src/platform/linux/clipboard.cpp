#include "platform/clipboard.h"

#include "platform/window_thread_call.h"

#include <gtk/gtk.h>

namespace kovalt::platform {

Result<void> copy_to_clipboard(AppHandle& app, const std::string& text) {
  return call_on_window_thread(app, [text]() -> Result<void> {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return Failure{"no display for the clipboard"};
    GtkClipboard* clipboard = gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD);
    gtk_clipboard_set_text(clipboard, text.data(), static_cast<gint>(text.size()));
    // X keeps a selection only while its owner lives; a clipboard manager, where one runs, keeps a copy.
    gtk_clipboard_set_can_store(clipboard, nullptr, 0);
    gtk_clipboard_store(clipboard);
    return {};
  });
}

}  // namespace kovalt::platform
