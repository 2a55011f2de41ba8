// The updater's settings of the launcher's context, for the update commands.
#pragma once

#include "context/app_context.h"

namespace kovalt {

const UpdaterSettings& context_updater_settings();

}  // namespace kovalt
