/*
 * Tests the text shown after a sync: with nothing missing it gives how many mods are in place,
 * with the noun agreeing with the number, and otherwise it lists the missing mods in order.
 */
#include "sync/result_text.h"

#include <gtest/gtest.h>

namespace kovalt {
namespace {

TEST(SyncResultText, NounAgreesWithTheNumberOfMods) {
  // The cases cover each agreement form: 1 alone has its own wording; endings in 1 other than 11
  // and 111, endings in 2 to 4 other than 12 to 14, and all other numbers each take their own noun
  // form.
  const std::pair<std::size_t, const char*> cases[] = {
      {0, "Все 0 модов на месте"},   {1, "Мод на месте"},           {2, "Все 2 мода на месте"},
      {4, "Все 4 мода на месте"},    {5, "Все 5 модов на месте"},   {11, "Все 11 модов на месте"},
      {12, "Все 12 модов на месте"}, {14, "Все 14 модов на месте"}, {21, "Все 21 мод на месте"},
      {22, "Все 22 мода на месте"},  {101, "Все 101 мод на месте"}, {111, "Все 111 модов на месте"},
      {112, "Все 112 модов на месте"}, {124, "Все 124 мода на месте"},
  };
  for (const auto& [n, text] : cases) EXPECT_EQ(sync_result_text({}, n), text) << n;
}

TEST(SyncResultText, NamesTheMissingModsInOrder) {
  EXPECT_EQ(sync_result_text({"@A", "@B"}, 5), "Не хватает: @A, @B");
  EXPECT_EQ(sync_result_text({"@A"}, 1), "Не хватает: @A");
}

}  // namespace
}  // namespace kovalt
