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
};

JsonDocument::JsonDocument() : JsonDocument(*parse("null")) {}
JsonDocument::JsonDocument(std::unique_ptr<Parsed> parsed) : parsed_(std::move(parsed)) {}
JsonDocument::~JsonDocument() = default;
JsonDocument::JsonDocument(JsonDocument&&) noexcept = default;
JsonDocument& JsonDocument::operator=(JsonDocument&&) noexcept = default;

std::optional<JsonDocument> JsonDocument::parse(std::string_view text, std::string* why) {
  const auto refuse = [&](std::string_view reason) {
    if (why) *why = reason;
    return std::nullopt;
  };
  if (text.starts_with(kByteOrderMark)) return refuse("the text starts with a byte-order mark");
  auto parsed = std::make_unique<Parsed>();
  auto error = parsed->parser.allocate(text.size(), platform::kMaxJsonNesting);
  if (!error) error = parsed->parser.parse(text.data(), text.size()).get(parsed->root);
  if (error == simdjson::NUMBER_ERROR) {
    // An integer beyond 64 bits is a floating-point number to the general reader but an error to the fast
    // one. Such a rare text is read by the general reader and taken over in its form, so that every reader
    // of the launcher agrees on what it holds. The fast reader stopped at the number, so the nesting of
    // the rest is judged first.
    if (!platform::json_nesting_within_limit(text)) {
      error = simdjson::DEPTH_ERROR;
    } else {
      const auto value = nlohmann::json::parse(text, nullptr, false);
      if (!value.is_discarded()) error = parsed->parser.parse(value.dump()).get(parsed->root);
    }
  }
  if (error) return refuse(simdjson::error_message(error));
  return JsonDocument(std::move(parsed));
}

std::optional<JsonDocument> JsonDocument::read_file(const std::filesystem::path& file, std::uint64_t max_bytes) {
  const auto text = platform::read_whole_file(file, max_bytes);
  return text ? parse(*text) : std::nullopt;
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
