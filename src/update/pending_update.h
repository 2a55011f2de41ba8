// The one offer that the last accepted update check left for the install. The lock is held only to swap
// the offer in or out, never across a download.
#pragma once

#include "update/update_offer.h"

#include <optional>

namespace kovalt {

// Replaces (and discards) any offer already there.
void put_pending_update(UpdateOffer offer);
// Takes the offer out, leaving the slot empty.
std::optional<UpdateOffer> take_pending_update();

}  // namespace kovalt
