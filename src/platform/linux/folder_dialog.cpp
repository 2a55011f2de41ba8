/*
 * Runs GTK's native folder chooser on the window thread and hands the choice back through a
 * promise, whose future the caller waits on.
 */
#include "platform/folder_dialog.h"

#include <gtk/gtk.h>

#include <future>
#include <memory>

namespace kovalt::platform {

namespace {

using Choice = std::optional<std::filesystem::path>;

// Lives on the heap from choose_folder until on_response frees it, carrying the dialog and the
// promise between threads.
struct OpenDialog {
  GtkFileChooserNative* dialog;
  std::promise<Choice> choice;
};

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  // Takes ownership, so the state is freed when the handler returns.
  std::unique_ptr<OpenDialog> open(static_cast<OpenDialog*>(data));
  Choice choice;
  if (response == GTK_RESPONSE_ACCEPT) {
    if (GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog))) {
      // A choice outside the local file system (a network location, say) has no path.
      if (char* path = g_file_get_path(file)) {
        choice = std::filesystem::path(path);
        g_free(path);
      }
      g_object_unref(file);
    }
  }
  open->choice.set_value(std::move(choice));
  // Releases the reference that gtk_file_chooser_native_new gave.
  g_object_unref(open->dialog);
}

}  // namespace

std::optional<std::filesystem::path> choose_folder(AppHandle& app, const std::string& title) {
  auto* open = new OpenDialog{nullptr, {}};
  auto chosen = open->choice.get_future();
  app.run_on_window_thread([open, title] {
    open->dialog = gtk_file_chooser_native_new(title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER,
                                               nullptr, nullptr);
    g_signal_connect(open->dialog, "response", G_CALLBACK(on_response), open);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(open->dialog));
  });
  // Blocks until on_response sets the value; on the window thread the dialog could never run.
  return chosen.get();
}

}  // namespace kovalt::platform
