/*
 * Reads and writes the settings document at one fixed file in the data folder, reading under the
 * small-document size cap and writing through an atomic save.
 */
#include "host/settings.h"

#include "host/data_dir.h"
#include "host/document_limits.h"
#include "host/json_files.h"

namespace kovalt {

namespace {

std::filesystem::path settings_file() { return data_dir() / "settings.json"; }

}  // namespace

CommandResult load_settings() { return read_json_file(settings_file(), document_limits::kSmallDocument); }

CommandResult save_settings(const nlohmann::json& value) {
  // A failed write becomes ErrorText; success answers JSON null.
  if (auto error = save_json_atomic(settings_file(), value)) return ErrorText{*error};
  return nlohmann::json(nullptr);
}

}  // namespace kovalt
