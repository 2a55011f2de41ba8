// Texts kept side by side in large blocks, each where it was put for as long as the store lives (moving the
// store moves no text). A build check keeps tens of thousands of short texts: one allocation for each, with
// its bookkeeping, costs more time and memory than the texts themselves.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace kovalt {

class TextStore {
 public:
  TextStore() = default;
  TextStore(TextStore&& other) noexcept;
  TextStore& operator=(TextStore&& other) noexcept;

  // A copy of the text that stays where it is.
  std::string_view keep(std::string_view text);

 private:
  static constexpr std::size_t kBlockSize = 64 << 10;

  std::vector<std::unique_ptr<char[]>> blocks_;
  char* free_ = nullptr;  // the unused part of the last block
  std::size_t free_length_ = 0;
};

}  // namespace kovalt
