/*
 * Parses KeyValues text with a recursive-descent Reader that moves one cursor over a string view.
 * read_entries reads a name token and then either a braced block, by calling itself, or a value
 * token; whitespace, line comments and a trailing bracketed condition are skipped between them.
 * parse_key_values starts the reader at top level and turns any false result into no value, so one
 * bad token anywhere rejects the whole text.
 */
#include "platform/linux/key_values.h"

#include <cctype>

namespace kovalt::platform {

namespace {

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // Entries up to the end of the text (top level) or up to a closing brace (inside a block).
  bool read_entries(std::vector<KeyValue>& entries, bool in_block) {
    while (true) {
      skip_space_and_comments();
      // Reaching the end of the text is success only at top level; a block still open there fails.
      if (at_ >= text_.size()) return !in_block;
      if (text_[at_] == '}') {
        ++at_;
        // A closing brace ends a block, but at top level a stray one is an error.
        return in_block;
      }
      KeyValue entry;
      if (!read_token(entry.name)) return false;
      skip_space_and_comments();
      if (at_ < text_.size() && text_[at_] == '{') {
        ++at_;
        if (!read_entries(entry.children, true)) return false;
      } else {
        std::string value;
        if (!read_token(value)) return false;
        entry.text = std::move(value);
      }
      skip_conditional();
      entries.push_back(std::move(entry));
    }
  }

 private:
  void skip_space_and_comments() {
    while (at_ < text_.size()) {
      if (std::isspace(static_cast<unsigned char>(text_[at_]))) {
        ++at_;
      } else if (text_.substr(at_, 2) == "//") {
        while (at_ < text_.size() && text_[at_] != '\n') ++at_;
      } else {
        return;
      }
    }
  }

  // A platform condition such as [$WIN32] after an entry; the launcher reads the entry either way.
  void skip_conditional() {
    const std::size_t saved = at_;
    skip_space_and_comments();
    if (at_ < text_.size() && text_[at_] == '[') {
      const auto close = text_.find(']', at_);
      if (close != std::string_view::npos) {
        at_ = close + 1;
        return;
      }
    }
    // Without a bracket, or with one never closed, the cursor returns so the next entry starts
    // where it would have.
    at_ = saved;
  }

  bool read_token(std::string& out) {
    // A brace or the end of the text where a name or value belongs makes the text malformed.
    if (at_ >= text_.size() || text_[at_] == '{' || text_[at_] == '}') return false;
    if (text_[at_] != '"') {
      while (at_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[at_])) && text_[at_] != '{' &&
             text_[at_] != '}' && text_[at_] != '"')
        out += text_[at_++];
      return true;
    }
    ++at_;
    while (at_ < text_.size() && text_[at_] != '"') {
      char c = text_[at_++];
      if (c == '\\' && at_ < text_.size()) {
        const char escaped = text_[at_++];
        // Only n and t are translated; any other escaped character, such as a quote or a
        // backslash, stands for itself.
        c = escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
      }
      out += c;
    }
    if (at_ >= text_.size()) return false;  // unterminated text
    ++at_;
    return true;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

std::optional<std::vector<KeyValue>> parse_key_values(std::string_view text) {
  std::vector<KeyValue> entries;
  Reader reader(text);
  if (!reader.read_entries(entries, false)) return std::nullopt;
  return entries;
}

}  // namespace kovalt::platform
