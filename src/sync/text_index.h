// An index of numbered texts that are kept elsewhere. A build check looks up tens of thousands of paths: one
// flat table of numbers and hashes costs neither an allocation per text nor a walk through scattered nodes.
// `Hash` and `Equal` say which texts are one: by default those of the same bytes.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace kovalt {

template <class Hash = std::hash<std::string_view>, class Equal = std::equal_to<std::string_view>>
class TextIndex {
 public:
  // `text_of(number)` gives the text of a number added before.
  template <class TextOf>
  std::optional<std::uint32_t> find(std::string_view text, const TextOf& text_of) const {
    if (slots_.empty()) return std::nullopt;
    const std::uint32_t hash = hash_of(text);
    for (std::size_t i = hash & mask(); slots_[i].number != kEmpty; i = (i + 1) & mask())
      if (slots_[i].hash == hash && Equal()(text_of(slots_[i].number), text)) return slots_[i].number;
    return std::nullopt;
  }

  // The number's text must be none that the index holds already.
  void add(std::uint32_t number, std::string_view text) {
    reserve(count_ + 1);
    place({number, hash_of(text)});
    ++count_;
  }

  void reserve(std::size_t count) {
    if (count * 2 <= slots_.size()) return;
    auto old = std::move(slots_);
    slots_.assign(std::bit_ceil(std::max<std::size_t>(count * 2, 16)), Slot{});
    for (const Slot& slot : old)
      if (slot.number != kEmpty) place(slot);
  }

 private:
  static constexpr std::uint32_t kEmpty = UINT32_MAX;
  struct Slot {
    std::uint32_t number = kEmpty;
    std::uint32_t hash = 0;
  };

  static std::uint32_t hash_of(std::string_view text) { return static_cast<std::uint32_t>(Hash()(text)); }
  std::size_t mask() const { return slots_.size() - 1; }

  void place(Slot slot) {
    std::size_t i = slot.hash & mask();
    while (slots_[i].number != kEmpty) i = (i + 1) & mask();
    slots_[i] = slot;
  }

  std::vector<Slot> slots_;  // a power of two of them, at most half in use
  std::size_t count_ = 0;
};

}  // namespace kovalt
