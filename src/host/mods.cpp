#include "host/mods.h"

#include "host/file_tests.h"
#include "host/mod_folder_name.h"
#include "host/steam.h"
#include "host/unicode_text.h"
#include "platform/utf8_path.h"

#include <set>

namespace kovalt {

namespace {

// The parent by path components: a trailing separator is no component, and a root has no parent.
std::optional<std::filesystem::path> parent_folder(const std::filesystem::path& path) {
  std::vector<std::filesystem::path> names;
  for (const auto& part : path.relative_path())
    if (!part.empty()) names.push_back(part);
  if (names.empty()) return std::nullopt;
  std::filesystem::path parent = path.root_path();
  for (std::size_t i = 0; i + 1 < names.size(); ++i) parent /= names[i];
  return parent;
}

// The text before the first "/" or "\" of a manifest path.
std::string_view first_component(std::string_view path) { return path.substr(0, path.find_first_of("/\\")); }

}  // namespace

std::vector<ModRef> effective_mods(const std::vector<ModRef>& mods, const std::vector<std::string_view>& file_paths) {
  std::vector<ModRef> result = mods;
  std::set<std::string> known;
  for (const auto& mod : mods) known.insert(lower_case(mod.dir));
  std::string_view previous_top;
  for (const auto path : file_paths) {
    const std::string_view top = first_component(path);
    // A mod's files usually follow each other; its folder is looked at once per run.
    if (!top.starts_with('@') || top == previous_top || !is_mod_folder_name(top)) continue;
    previous_top = top;
    if (known.insert(lower_case(top)).second) result.push_back(ModRef{std::string(top), {}, {}});
  }
  return result;
}

std::vector<ModRef> effective_mods(const std::vector<ModRef>& mods, const nlohmann::json& manifest) {
  std::vector<std::string_view> paths;
  const auto files = manifest.find("files");  // no member of anything but an object
  if (files != manifest.end() && files->is_array())
    for (const auto& file : *files)
      if (const auto path = file.find("path"); path != file.end() && path->is_string())
        paths.push_back(path->get_ref<const std::string&>());
  return effective_mods(mods, paths);
}

std::optional<std::filesystem::path> workshop_content_dir(const std::filesystem::path& game) {
  const auto parent = parent_folder(game);
  const auto grandparent = parent ? parent_folder(*parent) : std::nullopt;
  if (!grandparent) return std::nullopt;
  return *grandparent / "workshop" / "content" / kGameAppId;
}

std::filesystem::path mod_dir(const std::filesystem::path& game, const ModRef& mod) {
  if (!mod.workshop.empty()) {
    auto copy = game / kWorkshopModsFolder / platform::path_from_utf8(mod.dir);
    if (is_folder(copy / kAddonsFolder)) return copy;
    if (const auto content = workshop_content_dir(game)) return *content / platform::path_from_utf8(mod.workshop);
  }
  return game / kOwnModsFolder / platform::path_from_utf8(mod.dir);
}

}  // namespace kovalt
