// JSON read by a fast strict reader (simdjson). The build manifest and the hash cache are megabytes of JSON
// read at every build check; the general reader of the other files takes tens of times longer for them.
// The header stays free of the reader's own (very large) header: its types are only named here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace simdjson::dom {
class element;
}

namespace kovalt {

class JsonDocument {
 public:
  JsonDocument();  // the JSON null
  ~JsonDocument();
  JsonDocument(JsonDocument&&) noexcept;
  JsonDocument& operator=(JsonDocument&&) noexcept;

  // Nothing unless `text` is one strict JSON value: UTF-8, no byte-order mark, no comment, nothing after it.
  // Then `why`, when given, receives the reason.
  static std::optional<JsonDocument> parse(std::string_view text, std::string* why = nullptr);
  // The same for a text that the document takes over; it is read where it is, without a copy, when its
  // capacity leaves kSpareCapacity bytes after it.
  static std::optional<JsonDocument> parse_text(std::string text, std::string* why = nullptr);
  static const std::size_t kSpareCapacity;
  // The same for a file's content; nothing also when the file is missing, unreadable or longer than
  // `max_bytes` (judged before it is read).
  static std::optional<JsonDocument> read_file(const std::filesystem::path& file, std::uint64_t max_bytes);

  // Reads the file as `read_file` does in place of this document, in the memory it already holds: documents
  // read one after the other take no new memory. False, and the document is null, when the file cannot be
  // taken.
  bool read_file_again(const std::filesystem::path& file, std::uint64_t max_bytes);

  // Valid as long as the document lives.
  const simdjson::dom::element& root() const;

 private:
  struct Parsed;
  explicit JsonDocument(std::unique_ptr<Parsed> parsed);
  std::unique_ptr<Parsed> parsed_;
};

// The value of the object's member `key`. A repeated name counts by its last value, as every other reader of
// the launcher's files sees it. Nothing when `value` is no object or has no such member.
std::optional<simdjson::dom::element> last_member(const simdjson::dom::element& value, std::string_view key);

// The value when it is a JSON integer from 0 to 2^64 - 1 (not a number with a fraction or an exponent).
std::optional<std::uint64_t> unsigned_integer(const simdjson::dom::element& value);

// The text when the value is a JSON string.
std::optional<std::string_view> text_value(const simdjson::dom::element& value);

// The object's member `key` (by `last_member`) when it is such an integer, or a string.
std::optional<std::uint64_t> unsigned_member(const simdjson::dom::element& object, std::string_view key);
std::optional<std::string_view> text_member(const simdjson::dom::element& object, std::string_view key);

}  // namespace kovalt
