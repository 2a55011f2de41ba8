// Steam for Linux keeps the values it would put in the Windows registry in ~/.steam/registry.vdf, under
// "Registry" / "HKCU" (and, were it ever written, "HKLM"), every value stored as text.
#include "platform/registry.h"

#include "platform/linux/key_values.h"
#include "platform/whole_file.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <strings.h>

namespace kovalt::platform {

namespace {

// Steam's own file is tens of kilobytes; one far larger is refused as unreadable rather than read whole.
constexpr std::uint64_t kMaxRegistryFile = 16u << 20;

bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

const KeyValue* child(const std::vector<KeyValue>& entries, std::string_view name) {
  for (const auto& entry : entries)
    if (same_name(entry.name, name)) return &entry;
  return nullptr;
}

std::optional<std::vector<KeyValue>> read_registry_file() {
  const char* home = std::getenv("HOME");
  if (!home || !*home) return std::nullopt;
  const auto text = read_whole_file(std::filesystem::path(home) / ".steam" / "registry.vdf", kMaxRegistryFile);
  if (!text) return std::nullopt;
  return parse_key_values(*text);
}

std::optional<std::string> stored_text(RegistryHive hive, std::string_view key, std::string_view value) {
  const auto root = read_registry_file();
  if (!root) return std::nullopt;
  const KeyValue* node = child(*root, "Registry");
  if (node) node = child(node->children, hive == RegistryHive::current_user ? "HKCU" : "HKLM");
  while (node && !key.empty()) {
    const auto separator = key.find('\\');
    node = child(node->children, key.substr(0, separator));
    key = separator == std::string_view::npos ? std::string_view() : key.substr(separator + 1);
  }
  if (node) node = child(node->children, value);
  if (!node || !node->text) return std::nullopt;
  return node->text;
}

}  // namespace

std::optional<std::string> registry_string(RegistryHive hive, std::string_view key, std::string_view value) {
  return stored_text(hive, key, value);
}

std::optional<std::uint32_t> registry_dword(RegistryHive hive, std::string_view key, std::string_view value) {
  const auto text = stored_text(hive, key, value);
  if (!text) return std::nullopt;
  std::uint32_t number = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), number);
  if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return number;
}

}  // namespace kovalt::platform
