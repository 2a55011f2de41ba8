/*
 * Linear probing over a power-of-two table kept at most half full, so place always finds an empty
 * slot.
 */
#include "sync/text_index.h"

#include <algorithm>
#include <bit>

namespace kovalt {

void TextIndex::add(std::uint32_t number, std::string_view text) {
  reserve(count_ + 1);
  place({number, hash_of(text)});
  ++count_;
}

void TextIndex::reserve(std::size_t count) {
  if (count * 2 <= slots_.size()) return;
  auto old = std::move(slots_);
  // 9 entries ask for 18 slots, rounded up to 32; never fewer than 16.
  slots_.assign(std::bit_ceil(std::max<std::size_t>(count * 2, 16)), Slot{});
  for (const Slot& slot : old)
    if (slot.number != kEmpty) place(slot);
}

void TextIndex::place(Slot slot) {
  std::size_t i = slot.hash & mask();
  while (slots_[i].number != kEmpty) i = (i + 1) & mask();
  slots_[i] = slot;
}

}  // namespace kovalt
