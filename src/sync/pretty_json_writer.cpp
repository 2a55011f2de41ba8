/*
 * Writes JSON in the launcher's file form, either kept whole or handed on in pieces. Every writing
 * call starts in begin_value, which puts the comma and line break that a container's next item
 * needs. has_items_ holds one flag per open container, so end_container knows whether a line break
 * comes before the closing bracket. With a piece taker, out_ is handed on once at least kPieceSize
 * bytes wait at the start of a value, and flush hands on the rest. write_value walks a parsed
 * document, and file_holds_pretty_json compares each piece with the file's next bytes.
 */
#include "sync/pretty_json_writer.h"

#include "platform/file_stream.h"

#include <nlohmann/json.hpp>
#include <simdjson.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <span>

namespace kovalt {

// The indent is two spaces for each open container; end_container pops its flag first, so its
// closing bracket lines up with the line that opened it.
void PrettyJsonWriter::line_break() {
  out_ += '\n';
  out_.append(2 * has_items_.size(), ' ');
}

namespace {

constexpr std::size_t kPieceSize = 64 << 10;

}  // namespace

void PrettyJsonWriter::flush() {
  take_piece_(out_);
  out_.clear();
}

void PrettyJsonWriter::begin_value() {
  // Pieces are cut only at the start of a value, so a piece may run past kPieceSize by one value;
  // without a taker out_ only grows until take.
  if (take_piece_ && out_.size() >= kPieceSize) flush();
  // A value after a name stays on the name's line, and a top-level value gets no comma or break;
  // in [1,2] the 1 gets a break, the 2 a comma and then a break.
  if (std::exchange(after_name_, false) || has_items_.empty()) return;
  if (has_items_.back()) out_ += ',';
  has_items_.back() = true;
  line_break();
}

void PrettyJsonWriter::begin_container(char open) {
  begin_value();
  out_ += open;
  has_items_.push_back(false);
}

void PrettyJsonWriter::end_container(char close) {
  const bool had_items = has_items_.back();
  has_items_.pop_back();
  // An empty container closes right after its opening bracket, giving {} or [].
  if (had_items) line_break();
  out_ += close;
}

void PrettyJsonWriter::begin_object() { begin_container('{'); }
void PrettyJsonWriter::end_object() { end_container('}'); }
void PrettyJsonWriter::begin_array() { begin_container('['); }
void PrettyJsonWriter::end_array() { end_container(']'); }

void PrettyJsonWriter::name(std::string_view member_name) {
  begin_value();
  append_escaped(member_name);
  out_ += ": ";
  after_name_ = true;
}

void PrettyJsonWriter::text(std::string_view value) {
  begin_value();
  append_escaped(value);
}

void PrettyJsonWriter::number(std::uint64_t value) {
  begin_value();
  char digits[24];
  // The largest unsigned value has 20 digits and the smallest signed one 19 digits and a sign, so
  // 24 characters always hold the number.
  out_.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

void PrettyJsonWriter::number(std::int64_t value) {
  begin_value();
  char digits[24];
  out_.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

void PrettyJsonWriter::number(double value) {
  begin_value();
  out_ += nlohmann::json(value).dump();  // the same shortest form as the launcher's other files
}

void PrettyJsonWriter::boolean(bool value) {
  begin_value();
  out_ += value ? "true" : "false";
}

void PrettyJsonWriter::null() {
  begin_value();
  out_ += "null";
}

namespace {

// Only control bytes below 0x20, the quote and the backslash are marked; bytes from 0x80 on are
// copied as they are, so UTF-8 text passes unchanged.
constexpr auto kNeedsEscape = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[c] = true;
  table['"'] = table['\\'] = true;
  return table;
}();

}  // namespace

void PrettyJsonWriter::append_escaped(std::string_view value) {
  static constexpr char kHex[] = "0123456789abcdef";
  out_ += '"';
  std::size_t plain_from = 0;  // characters that need no escape are copied in runs
  for (std::size_t at = 0; at < value.size(); ++at) {
    const char c = value[at];
    if (!kNeedsEscape[static_cast<unsigned char>(c)]) continue;
    out_.append(value, plain_from, at - plain_from);
    plain_from = at + 1;
    switch (c) {
      case '"': out_ += "\\\""; break;
      case '\\': out_ += "\\\\"; break;
      case '\b': out_ += "\\b"; break;
      case '\f': out_ += "\\f"; break;
      case '\n': out_ += "\\n"; break;
      case '\r': out_ += "\\r"; break;
      case '\t': out_ += "\\t"; break;
      default:
        out_ += "\\u00";
        out_ += kHex[c >> 4];
        out_ += kHex[c & 0xf];
    }
  }
  // Copies the run after the last escaped character, or the whole value when nothing needed
  // escaping.
  out_.append(value, plain_from);
  out_ += '"';
}

namespace {

void write_value(PrettyJsonWriter& writer, const simdjson::dom::element& value) {
  using Type = simdjson::dom::element_type;
  switch (value.type()) {
    case Type::OBJECT: {
      const simdjson::dom::object object(value);
      std::vector<std::pair<std::string_view, simdjson::dom::element>> members;
      members.reserve(object.size());
      for (const auto member : object) members.emplace_back(member.key, member.value);
      const auto by_name = [](const auto& a, const auto& b) { return a.first < b.first; };
      // A stable sort keeps members of one name in document order, so the last of each run is the
      // document's last value; for {"a":1,"a":2} only 2 is written.
      if (!std::is_sorted(members.begin(), members.end(), by_name)) std::stable_sort(members.begin(), members.end(), by_name);
      writer.begin_object();
      for (std::size_t i = 0; i < members.size(); ++i) {
        if (i + 1 < members.size() && members[i + 1].first == members[i].first) continue;  // the last one counts
        writer.name(members[i].first);
        write_value(writer, members[i].second);
      }
      writer.end_object();
      break;
    }
    case Type::ARRAY:
      writer.begin_array();
      for (const auto element : simdjson::dom::array(value)) write_value(writer, element);
      writer.end_array();
      break;
    case Type::STRING: writer.text(std::string_view(value)); break;
    case Type::INT64: writer.number(std::int64_t(value)); break;
    case Type::UINT64: writer.number(std::uint64_t(value)); break;
    case Type::DOUBLE: writer.number(double(value)); break;
    case Type::BOOL: writer.boolean(bool(value)); break;
    case Type::NULL_VALUE: writer.null(); break;
  }
}

}  // namespace

std::string pretty_json_text(const simdjson::dom::element& value) {
  PrettyJsonWriter writer;
  write_value(writer, value);
  return writer.take();
}

platform::Result<bool> file_holds_pretty_json(const std::filesystem::path& file, const simdjson::dom::element& value) {
  platform::FileStream stored;
  if (const auto opened = stored.open(file, platform::FileStream::Mode::read); !opened) {
    // Any other failure to open means the file holds other text, so a missing file gives false
    // instead of an error.
    if (opened.error() == platform::kNotARegularFile) return platform::Failure{opened.error()};
    return false;
  }
  bool same = true;
  std::string stored_piece;
  const auto holds_next = [&](std::span<char> bytes) {
    const auto got = stored.read({reinterpret_cast<unsigned char*>(bytes.data()), bytes.size()});
    return got && *got == bytes.size();
  };
  PrettyJsonWriter writer([&](std::string_view piece) {
    // After the first difference the file is no longer read; each piece is compared with exactly
    // as many next bytes, and a short read counts as a difference.
    if (!same) return;
    stored_piece.resize(piece.size());
    same = holds_next(stored_piece) && stored_piece == piece;
  });
  write_value(writer, value);
  writer.flush();
  char past_the_end;
  // The file must end where the text ends: a byte read past it means the file is longer.
  return same && !holds_next({&past_the_end, 1});
}

}  // namespace kovalt
