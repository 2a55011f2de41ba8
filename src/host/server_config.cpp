/*
 * Builds the server record by shallowly merging the built-in defaults with an optional JSON
 * override file, then converts the merged object into a Config one member at a time. Each member
 * reader throws UnfitValue when a value has the wrong type. load_server_config_from catches that
 * and returns an empty record, so one bad member empties everything. The override file is looked
 * for beside the running executable.
 */
#include "host/server_config.h"

#include "deployment.h"
#include "host/document_limits.h"
#include "host/mod_folder_name.h"
#include "platform/executable_path.h"
#include "platform/json_nesting.h"
#include "platform/whole_file.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string_view>

namespace kovalt {

namespace {

using nlohmann::json;

// A value that does not fit the record; the whole record then becomes empty.
struct UnfitValue : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The defaults use the same JSON shape as the override file, so both go through one converter;
// "update" has no default and stays empty unless the file sets it.
json built_in_config() {
  const std::string storage = std::string("http://") + deployment::storage_host;
  return {
      {"name", "KOVALT ORSKA"},
      {"host", deployment::server_host},
      {"port", 2302},
      {"query", 27016},
      {"discord", deployment::discord_url},
      {"site", deployment::site_url},
      {"manifest", storage + "/build/manifest.json"},
      {"status", storage + "/status"},
      {"news", ""},
      {"tz", 3},
      {"restarts", {"00:00", "04:00", "08:00", "12:00", "16:00", "20:00"}},
      {"mods",
       {{{"dir", "@CF"}, {"seed", "1559212036"}},
        {{"dir", "@VPPAdminTools"}, {"seed", "1828439124"}},
        {{"dir", "@KovaltOrska"}, {"seed", deployment::own_mod_workshop_id}}}},
  };
}

// The override file's object, or nothing when the file is missing, unreadable, not UTF-8, not one strict
// JSON document or not an object.
std::optional<json> override_object(const std::filesystem::path& server_json) {
  const auto bytes = platform::read_whole_file(server_json, document_limits::kSmallDocument);
  if (!bytes) return std::nullopt;
  std::string_view text = *bytes;
  // Editors may leave any number of byte-order marks at the start.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  while (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  // Nesting is checked before parsing, so a deeply nested file is refused without being parsed.
  if (!platform::json_nesting_within_limit(text)) return std::nullopt;
  auto value = json::parse(text, nullptr, false);
  if (value.is_discarded() || !value.is_object()) return std::nullopt;
  return value;
}

std::string text_member(const json& object, const char* key) {
  const auto it = object.find(key);
  // A missing member gives the empty string; a present member of any other type, null included,
  // throws.
  if (it == object.end()) return {};
  if (!it->is_string()) throw UnfitValue(key);
  return it->get<std::string>();
}

std::uint16_t port_member(const json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end()) return 0;
  // Only integers written without fraction or exponent count (2302.0 does not).
  if (it->is_number_unsigned() && it->get<std::uint64_t>() <= 65535) return static_cast<std::uint16_t>(it->get<std::uint64_t>());
  // Built-in defaults such as 2302 are stored as signed integers, while the parser stores
  // non-negative numbers as unsigned, so both kinds are checked; -1 or 70000 throws.
  if (it->is_number_integer() && !it->is_number_unsigned() && it->get<std::int64_t>() >= 0 &&
      it->get<std::int64_t>() <= 65535)
    return static_cast<std::uint16_t>(it->get<std::int64_t>());
  throw UnfitValue(key);
}

double number_member(const json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end()) return 0.0;
  // Any JSON number is accepted, fractional ones included, so a tz of 3.5 stays 3.5.
  if (!it->is_number()) throw UnfitValue(key);
  return it->get<double>();
}

std::vector<std::string> text_list_member(const json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end()) return {};
  if (!it->is_array()) throw UnfitValue(key);
  std::vector<std::string> texts;
  for (const auto& element : *it) {
    // A single non-string element rejects the whole list instead of being skipped.
    if (!element.is_string()) throw UnfitValue(key);
    texts.push_back(element.get<std::string>());
  }
  return texts;
}

ModRef mod_ref_from_json(const json& entry) {
  ModRef mod;
  // The array form fills dir, workshop and seed by position: ["@CF", "", "123"] gives seed "123",
  // and a shorter array leaves the later fields empty.
  std::string* const fields[] = {&mod.dir, &mod.workshop, &mod.seed};
  if (entry.is_object()) {
    mod.dir = text_member(entry, "dir");
    mod.workshop = text_member(entry, "workshop");
    mod.seed = text_member(entry, "seed");
  } else if (entry.is_array()) {
    // More than three elements cannot map onto the three fields, so they are refused.
    if (entry.size() > 3) throw UnfitValue("struct ModRef");
    for (std::size_t i = 0; i < entry.size(); ++i) {
      if (!entry[i].is_string()) throw UnfitValue("struct ModRef");
      *fields[i] = entry[i].get<std::string>();
    }
  } else {
    throw UnfitValue("struct ModRef");
  }
  // This check applies to both forms; a missing dir stays empty and fails here, because an empty
  // name is not portable.
  if (!is_mod_folder_name(mod.dir)) throw UnfitValue("dir");
  return mod;
}

std::vector<ModRef> mod_refs_from_json(const json& object) {
  const auto it = object.find("mods");
  if (it == object.end()) return {};
  if (!it->is_array()) throw UnfitValue("mods");
  std::vector<ModRef> mods;
  // One bad entry throws out of the loop and empties the whole record.
  for (const auto& entry : *it) mods.push_back(mod_ref_from_json(entry));
  return mods;
}

Config config_from_json(const json& object) {
  Config config;
  config.name = text_member(object, "name");
  config.host = text_member(object, "host");
  config.port = port_member(object, "port");
  config.query = port_member(object, "query");
  config.discord = text_member(object, "discord");
  config.site = text_member(object, "site");
  config.manifest = text_member(object, "manifest");
  config.status = text_member(object, "status");
  config.news = text_member(object, "news");
  config.tz = number_member(object, "tz");
  config.restarts = text_list_member(object, "restarts");
  config.mods = mod_refs_from_json(object);
  config.update = text_list_member(object, "update");
  return config;
}

}  // namespace

Config load_server_config_from(const std::filesystem::path& server_json) {
  json merged = built_in_config();
  // Shallow merge: a member of the file replaces the built-in one whole, lists and objects included.
  if (auto overrides = override_object(server_json))
    for (auto& [key, value] : overrides->items()) merged[key] = value;
  // Catching here is what keeps the never-fails promise: an override with "port": "2302" yields
  // Config{}, with port 0 and no mods.
  try {
    return config_from_json(merged);
  } catch (const UnfitValue&) {
    return Config{};
  }
}

Config load_server_config() {
  const auto executable = platform::executable_path();
  if (!executable || !executable->has_parent_path()) return load_server_config_from({});  // no file: defaults
  return load_server_config_from(executable->parent_path() / "server.json");
}

}  // namespace kovalt
