#include "sync/text_store.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace kovalt {

// The moved-from store starts afresh rather than write into a block it no longer owns.
TextStore::TextStore(TextStore&& other) noexcept
    : blocks_(std::move(other.blocks_)),
      free_(std::exchange(other.free_, nullptr)),
      free_length_(std::exchange(other.free_length_, 0)) {}

TextStore& TextStore::operator=(TextStore&& other) noexcept {
  blocks_ = std::move(other.blocks_);
  free_ = std::exchange(other.free_, nullptr);
  free_length_ = std::exchange(other.free_length_, 0);
  return *this;
}

std::string_view TextStore::keep(std::string_view text) {
  if (text.empty()) return {};
  if (text.size() > free_length_) {
    // A text longer than a block gets a block of its own size.
    const std::size_t size = std::max(text.size(), kBlockSize);
    free_ = blocks_.emplace_back(std::make_unique_for_overwrite<char[]>(size)).get();
    free_length_ = size;
  }
  const std::string_view kept(static_cast<const char*>(std::memcpy(free_, text.data(), text.size())), text.size());
  free_ += text.size();
  free_length_ -= text.size();
  return kept;
}

}  // namespace kovalt
