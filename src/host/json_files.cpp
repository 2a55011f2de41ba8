#include "host/json_files.h"

#include "platform/file_entries.h"
#include "platform/file_metadata.h"
#include "platform/file_replace.h"
#include "platform/file_stream.h"
#include "platform/folder_handle.h"
#include "platform/json_nesting.h"
#include "platform/utf8_path.h"
#include "platform/whole_file.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>

namespace kovalt {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t kUniqueDigits = 16;
// A save writes its temporary in moments and moves it away at once; one last written this long ago was left
// by a save that never finished (the process ended during it).
constexpr std::chrono::hours kAbandonedAfter{1};

// A sibling of the file, named after it with a random part and the extension "tmp", that this call makes:
// two writers of one file (two launchers on one data folder) never write into one temporary.
std::filesystem::path temporary_sibling(const std::filesystem::path& file) {
  std::random_device random;
  const std::uint64_t unique = (std::uint64_t{random()} << 32) ^ random();
  char hex[17];
  std::snprintf(hex, sizeof hex, "%0*llx", static_cast<int>(kUniqueDigits), static_cast<unsigned long long>(unique));
  std::filesystem::path temporary = file;
  temporary.replace_extension(std::string(".") + hex + ".tmp");
  return temporary;
}

// Whether the name is one of a temporary sibling of a file named `stem` plus an extension: this program's
// "<stem>.<unique part>.tmp", or the "<stem>.tmp" of earlier versions.
bool is_temporary_of(std::string_view name, std::string_view stem) {
  if (!name.starts_with(stem) || !name.ends_with(".tmp")) return false;
  const auto middle = name.substr(stem.size(), name.size() - stem.size() - 4);
  if (middle.empty()) return true;
  return middle.size() == kUniqueDigits + 1 && middle.front() == '.' &&
         std::all_of(middle.begin() + 1, middle.end(),
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// Removes the temporaries of the file that saves which never finished left behind. Where another program
// writes one still (on Windows nobody can remove a temporary while it is being written), it stays.
void remove_abandoned_temporaries(const std::filesystem::path& file) {
  const auto folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  const auto open_folder = platform::FolderHandle::open(folder);
  if (!open_folder) return;
  const auto entries = open_folder->entries();
  if (!entries) return;
  const std::string stem = platform::utf8_of(file.stem());
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto abandoned_before = std::chrono::duration_cast<std::chrono::seconds>(now - kAbandonedAfter).count();
  for (const auto& entry : *entries) {
    if (entry.is_folder || !is_temporary_of(entry.name, stem)) continue;
    const auto meta = platform::file_metadata(folder / platform::path_from_utf8(entry.name));
    if (meta && meta->modified_unix_secs >= abandoned_before) continue;
    static_cast<void>(open_folder->remove(entry));  // one that cannot go is tried at the next save
  }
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
  if (done) {
    remove_abandoned_temporaries(file);
    return std::nullopt;
  }
  // Nobody else knows the temporary's name: it would only be left over.
  static_cast<void>(platform::remove_entry(temporary));
  return done.error();
}

}  // namespace kovalt
