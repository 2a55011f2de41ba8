#include "update/updater_settings.h"

namespace kovalt {

const UpdaterSettings& context_updater_settings() {
  // The context is fixed data: building it again gives the same settings the window was made with.
  static const UpdaterSettings settings = build_app_context(embedded_assets()).updater;
  return settings;
}

}  // namespace kovalt
