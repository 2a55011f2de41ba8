/*
 * Keeps at most one update offer in a mutex-guarded slot that put_pending_update fills and
 * take_pending_update empties.
 */
#include "update/pending_update.h"

#include <mutex>
#include <utility>

namespace kovalt {

namespace {

std::mutex slot_lock;
std::optional<UpdateOffer> slot;

}  // namespace

void put_pending_update(UpdateOffer offer) {
  std::lock_guard lock(slot_lock);
  slot = std::move(offer);
}

std::optional<UpdateOffer> take_pending_update() {
  std::lock_guard lock(slot_lock);
  // exchange returns the old content and empties the slot under one lock, so two takers cannot
  // both get the offer.
  return std::exchange(slot, std::nullopt);
}

}  // namespace kovalt
