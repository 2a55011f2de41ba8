// The sentence a completed build check ends with.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kovalt {

// "Не хватает: @A, @B" when mods are missing, else "Мод на месте" for one mod or "Все n <мод/мода/модов>
// на месте", the noun agreeing with n.
std::string sync_result_text(const std::vector<std::string>& missing, std::size_t mod_count);

}  // namespace kovalt
