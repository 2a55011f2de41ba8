// The check that an installer is the release the offer announced, signed with the release key.
#pragma once

#include "update/update_offer.h"

#include <optional>
#include <string>
#include <string_view>

namespace kovalt {

// Nothing when the bytes verify against the offer's signature and key and the trusted comment's
// "version:" field, if any, names the offer's version; else the error text.
std::optional<std::string> verify_installer(std::string_view bytes, const UpdateOffer& offer);

}  // namespace kovalt
