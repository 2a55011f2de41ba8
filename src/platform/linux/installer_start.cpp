#include "platform/installer_start.h"

#include "platform/url_opener.h"

#include <glib.h>

#include <memory>

namespace kovalt::platform {

Result<void> start_installer(AppHandle& app, const InstallerCommand& command) {
  // The desktop opens a package with its registered installer, which asks for the rights it needs; such
  // handlers take no command line, so the parameters stay unused here.
  GError* error = nullptr;
  std::unique_ptr<gchar, decltype(&g_free)> uri(g_filename_to_uri(command.program.c_str(), nullptr, &error), g_free);
  if (!uri) {
    std::string text = error->message;
    g_error_free(error);
    return Failure{text};
  }
  return open_url(app, uri.get());
}

}  // namespace kovalt::platform
