/*
 * Builds a check's closing sentence: the missing names joined by commas, or the mod count with a
 * noun that agrees with it.
 */
#include "sync/result_text.h"

namespace kovalt {

namespace {

const char* mods_word(std::size_t n) {
  // 21 takes the first form and 23 the second; 11 to 14 and 25 fall through to the third.
  if (n % 10 == 1 && n % 100 != 11) return "мод";
  if (n % 10 >= 2 && n % 10 <= 4 && (n % 100 < 12 || n % 100 > 14)) return "мода";
  return "модов";
}

}  // namespace

std::string sync_result_text(const std::vector<std::string>& missing, std::size_t mod_count) {
  if (!missing.empty()) {
    std::string text = "Не хватает: ";
    for (std::size_t i = 0; i < missing.size(); ++i) text += (i ? ", " : "") + missing[i];
    return text;
  }
  if (mod_count == 1) return "Мод на месте";
  return "Все " + std::to_string(mod_count) + " " + mods_word(mod_count) + " на месте";
}

}  // namespace kovalt
