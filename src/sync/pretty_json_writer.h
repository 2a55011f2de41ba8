// JSON text in the one form of every file the launcher writes: two spaces a level, one member or element a
// line, ": " after a name, empty containers as {} and [], only the characters JSON requires escaped, no final
// line feed. Written straight from the data, without building a document first.
#pragma once

#include "platform/result.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace simdjson::dom {
class element;
}

namespace kovalt {

class PrettyJsonWriter {
 public:
  PrettyJsonWriter() = default;
  // Hands the text on in pieces as it is written, instead of keeping it whole; the last piece comes with
  // `flush`.
  explicit PrettyJsonWriter(std::function<void(std::string_view)> take_piece) : take_piece_(std::move(take_piece)) {}

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  void name(std::string_view member_name);  // before each member's value; members in the order wanted
  void text(std::string_view value);
  void number(std::uint64_t value);
  void number(std::int64_t value);
  void number(double value);
  void boolean(bool value);
  void null();

  std::string take() { return std::move(out_); }
  void flush();

 private:
  void begin_value();
  void begin_container(char open);
  void end_container(char close);
  void line_break();
  void append_escaped(std::string_view value);

  std::function<void(std::string_view)> take_piece_;
  std::string out_;
  std::vector<bool> has_items_;  // one per open container
  bool after_name_ = false;
};

// The value in the launcher's file form, object members sorted by name (a repeated name by its last value).
std::string pretty_json_text(const simdjson::dom::element& value);

// Whether the file holds exactly that text. The text is compared piece by piece as it is made, never whole
// in memory; a missing or unreadable file holds nothing. Something else than a regular file at the name (a
// pipe, a folder) is never read and fails it.
platform::Result<bool> file_holds_pretty_json(const std::filesystem::path& file, const simdjson::dom::element& value);

}  // namespace kovalt
