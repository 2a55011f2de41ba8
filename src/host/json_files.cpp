#include "host/json_files.h"

#include "platform/file_entries.h"
#include "platform/file_replace.h"
#include "platform/file_stream.h"
#include "platform/json_nesting.h"
#include "platform/whole_file.h"

#include <cstdint>
#include <cstdio>
#include <random>

namespace kovalt {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A sibling of the file, named after it with a random part and the extension "tmp", that this call makes:
// two writers of one file (two launchers on one data folder) never write into one temporary.
std::filesystem::path temporary_sibling(const std::filesystem::path& file) {
  std::random_device random;
  const std::uint64_t unique = (std::uint64_t{random()} << 32) ^ random();
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(unique));
  std::filesystem::path temporary = file;
  temporary.replace_extension(std::string(".") + hex + ".tmp");
  return temporary;
}

}  // namespace

nlohmann::json read_json_file(const std::filesystem::path& file, std::uint64_t max_bytes) {
  const auto text = platform::read_whole_file(file, max_bytes);
  if (!text) return nullptr;
  // The JSON reader would skip a byte-order mark; these files never carry one, so it marks a broken file.
  if (text->starts_with(kByteOrderMark)) return nullptr;
  if (!platform::json_nesting_within_limit(*text)) return nullptr;
  // The strict reader also refuses invalid UTF-8, comments, trailing commas and text after the value.
  auto value = nlohmann::json::parse(*text, nullptr, false);
  if (value.is_discarded()) return nullptr;
  return value;
}

std::optional<std::string> save_json_atomic(const std::filesystem::path& file, const nlohmann::json& value) {
  std::string text;
  try {
    text = value.dump(2);
  } catch (const nlohmann::json::exception& error) {
    return std::string(error.what());
  }
  return save_text_atomic(file, text);
}

std::optional<std::string> save_text_atomic(const std::filesystem::path& file, const std::string& text) {
  const auto temporary = temporary_sibling(file);
  platform::FileStream out;
  if (auto opened = out.open(temporary, platform::FileStream::Mode::create_new); !opened) return opened.error();
  auto done = out.write({reinterpret_cast<const unsigned char*>(text.data()), text.size()});
  out.close();
  if (done) done = platform::replace_file(temporary, file);
  if (done) return std::nullopt;
  // Nobody else knows the temporary's name: it would only be left over.
  static_cast<void>(platform::remove_entry(temporary));
  return done.error();
}

}  // namespace kovalt
