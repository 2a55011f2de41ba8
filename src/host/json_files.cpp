#include "host/json_files.h"

#include "platform/file_replace.h"
#include "platform/file_stream.h"
#include "platform/json_nesting.h"
#include "platform/whole_file.h"

namespace kovalt {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::optional<std::string> write_whole_file(const std::filesystem::path& file, const std::string& bytes) {
  platform::FileStream out;
  auto written = out.open(file, platform::FileStream::Mode::create_truncate);
  if (written) written = out.write({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
  if (!written) return written.error();
  return std::nullopt;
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
  std::filesystem::path temporary = file;
  temporary.replace_extension("tmp");
  if (auto error = write_whole_file(temporary, text)) return error;
  if (const auto moved = platform::replace_file(temporary, file); !moved) return moved.error();
  return std::nullopt;
}

}  // namespace kovalt
