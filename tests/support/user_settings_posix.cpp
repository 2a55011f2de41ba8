/*
 * On Linux, points XDG_DATA_HOME at the test's folder and keeps registry values in Steam's
 * registry.vdf text file under the test's home. Each store rewrites the whole file from values_,
 * nesting blocks as Registry, then HKCU or HKLM, then each backslash-separated key part. clear
 * deletes the file.
 */
#include "support/temp_dir.h"
#include "support/user_settings.h"

#include <cstdlib>
#include <optional>
#include <sstream>
#include <vector>

namespace kovalt::test {

struct ScopedAppDataDir::Saved {
  std::optional<std::string> xdg_data_home;
};

ScopedAppDataDir::ScopedAppDataDir(const std::filesystem::path& folder) : saved_(std::make_unique<Saved>()) {
  // An unset variable is saved as nothing, so the destructor unsets it again rather than setting
  // it to empty.
  if (const char* old = std::getenv("XDG_DATA_HOME")) saved_->xdg_data_home = old;
  ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
}

ScopedAppDataDir::~ScopedAppDataDir() {
  if (saved_->xdg_data_home)
    ::setenv("XDG_DATA_HOME", saved_->xdg_data_home->c_str(), 1);
  else
    ::unsetenv("XDG_DATA_HOME");
}

namespace {

std::vector<std::string> key_parts(const std::string& key) {
  std::vector<std::string> parts;
  std::istringstream in(key);
  // Splits at backslashes: "Software\Valve\Steam" gives Software, Valve and Steam.
  for (std::string part; std::getline(in, part, '\\');) parts.push_back(part);
  return parts;
}

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    // Quotes and backslashes get a backslash before them: the text a"b is written as "a\"b".
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// One block of the file: values and sub-blocks by name, written in name order as Steam does not care.
struct Block {
  std::map<std::string, std::string> values;
  std::map<std::string, Block> blocks;

  void write(std::ostream& out, int depth) const {
    const std::string indent(static_cast<std::size_t>(depth), '\t');
    for (const auto& [name, text] : values) out << indent << quoted(name) << "\t\t" << quoted(text) << "\n";
    for (const auto& [name, block] : blocks) {
      out << indent << quoted(name) << "\n" << indent << "{\n";
      block.write(out, depth + 1);
      out << indent << "}\n";
    }
  }
};

}  // namespace

// The map is updated before the file is built, so a repeated name replaces its earlier value
// instead of adding a second line.
void TestRegistry::store(const Name& name, const Value& value) {
  values_[name] = value;
  Block root;
  for (const auto& [where, stored] : values_) {
    const auto& [hive, key, value_name] = where;
    // Both hives sit under one Registry block: a current-user value goes under HKCU, and any other
    // hive under HKLM.
    Block* block = &root.blocks["Registry"].blocks[hive == platform::RegistryHive::current_user ? "HKCU" : "HKLM"];
    for (const auto& part : key_parts(key)) block = &block->blocks[part];
    // Binary values have no place in this file and are skipped. A Dword is written as its decimal
    // number, and its byte order is ignored.
    if (const auto* text = std::get_if<std::string>(&stored))
      block->values[value_name] = *text;
    else if (const auto* number = std::get_if<Dword>(&stored))
      block->values[value_name] = std::to_string(number->number);
  }
  std::ostringstream text;
  root.write(text, 0);
  // write_file makes the .steam folder when it is missing and replaces the file with the new text.
  write_file(home_ / ".steam" / "registry.vdf", text.str());
}

void TestRegistry::clear() {
  values_.clear();
  std::error_code ignored;
  // Errors are ignored, so clearing when no file exists does nothing.
  std::filesystem::remove(home_ / ".steam" / "registry.vdf", ignored);
}

}  // namespace kovalt::test
