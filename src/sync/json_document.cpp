#include "sync/json_document.h"

#include "platform/json_nesting.h"
#include "platform/whole_file.h"

#include <nlohmann/json.hpp>
#include <simdjson.h>

namespace kovalt {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

struct JsonDocument::Parsed {
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  std::string own_text;  // the last text taken over; kept for its memory

  // Whether `text` is one strict JSON value, which then is `root`. `padded`: the reader may look
  // kSpareCapacity bytes past the text's end, so it reads the text where it is.
  bool parse(std::string_view text, bool padded, std::string* why);
  bool parse_own_text(std::string* why) {
    return parse(own_text, own_text.capacity() - own_text.size() >= kSpareCapacity, why);
  }
};

const std::size_t JsonDocument::kSpareCapacity = simdjson::SIMDJSON_PADDING;

bool JsonDocument::Parsed::parse(std::string_view text, bool padded, std::string* why) {
  const auto refuse = [&](std::string_view reason) {
    if (why) *why = reason;
    return false;
  };
  if (text.starts_with(kByteOrderMark)) return refuse("the text starts with a byte-order mark");
  // The memory of an earlier, larger text is used again. New memory has room to spare, so that a somewhat
  // longer text read next (the hash cache after the manifest) is read more in memory that this one touched;
  // only the text's own size when so much cannot be had.
  simdjson::error_code error = simdjson::SUCCESS;
  if (parser.capacity() < text.size() || parser.max_depth() != platform::kMaxJsonNesting) {
    error = parser.allocate(text.size() + text.size() / 2, platform::kMaxJsonNesting);
    if (error) error = parser.allocate(text.size(), platform::kMaxJsonNesting);
    // The document's own buffers get the same room: left to the reader, they are sized to this text and made
    // anew, in untouched memory, for a longer one.
    if (!error) error = parser.doc.allocate(parser.capacity());
  }
  if (!error) error = parser.parse(text.data(), text.size(), !padded).get(root);
  if (error == simdjson::NUMBER_ERROR) {
    // An integer beyond 64 bits is a floating-point number to the general reader but an error to the fast
    // one. Such a rare text is read by the general reader and taken over in its form, so that every reader
    // of the launcher agrees on what it holds. The fast reader stopped at the number, so the nesting of
    // the rest is judged first.
    if (!platform::json_nesting_within_limit(text)) {
      error = simdjson::DEPTH_ERROR;
    } else {
      const auto value = nlohmann::json::parse(text, nullptr, false);
      if (!value.is_discarded()) error = parser.parse(value.dump()).get(root);
    }
  }
  if (error) return refuse(simdjson::error_message(error));
  return true;
}

JsonDocument::JsonDocument() : JsonDocument(*parse("null")) {}
JsonDocument::JsonDocument(std::unique_ptr<Parsed> parsed) : parsed_(std::move(parsed)) {}
JsonDocument::~JsonDocument() = default;
JsonDocument::JsonDocument(JsonDocument&&) noexcept = default;
JsonDocument& JsonDocument::operator=(JsonDocument&&) noexcept = default;

std::optional<JsonDocument> JsonDocument::parse(std::string_view text, std::string* why) {
  auto parsed = std::make_unique<Parsed>();
  if (!parsed->parse(text, false, why)) return std::nullopt;
  return JsonDocument(std::move(parsed));
}

std::optional<JsonDocument> JsonDocument::parse_text(std::string text, std::string* why) {
  auto parsed = std::make_unique<Parsed>();
  parsed->own_text = std::move(text);
  if (!parsed->parse_own_text(why)) return std::nullopt;
  return JsonDocument(std::move(parsed));
}

std::optional<JsonDocument> JsonDocument::read_file(const std::filesystem::path& file, std::uint64_t max_bytes) {
  JsonDocument document;
  if (!document.read_file_again(file, max_bytes)) return std::nullopt;
  return document;
}

bool JsonDocument::read_file_again(const std::filesystem::path& file, std::uint64_t max_bytes) {
  auto& parsed = *parsed_;
  if (platform::read_whole_file(file, max_bytes, parsed.own_text, kSpareCapacity) && parsed.parse_own_text(nullptr))
    return true;
  parsed.parse("null", false, nullptr);
  return false;
}

const simdjson::dom::element& JsonDocument::root() const { return parsed_->root; }

std::optional<simdjson::dom::element> last_member(const simdjson::dom::element& value, std::string_view key) {
  simdjson::dom::object object;
  if (value.get(object)) return std::nullopt;
  std::optional<simdjson::dom::element> found;
  for (const auto member : object)
    if (member.key == key) found = member.value;
  return found;
}

std::optional<std::uint64_t> unsigned_integer(const simdjson::dom::element& value) {
  const auto type = value.type();
  if (type != simdjson::dom::element_type::INT64 && type != simdjson::dom::element_type::UINT64) return std::nullopt;
  std::uint64_t number = 0;
  if (value.get(number)) return std::nullopt;  // a negative integer
  return number;
}

std::optional<std::string_view> text_value(const simdjson::dom::element& value) {
  std::string_view text;
  if (value.get(text)) return std::nullopt;
  return text;
}

std::optional<std::uint64_t> unsigned_member(const simdjson::dom::element& object, std::string_view key) {
  const auto value = last_member(object, key);
  return value ? unsigned_integer(*value) : std::nullopt;
}

std::optional<std::string_view> text_member(const simdjson::dom::element& object, std::string_view key) {
  const auto value = last_member(object, key);
  return value ? text_value(*value) : std::nullopt;
}

}  // namespace kovalt
