#include "sync/text_store.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kovalt {
namespace {

// Many texts, across several blocks and with one longer than a block, keep their places and contents while
// more are added and after the store is moved; the moved-from store keeps texts of its own.
TEST(TextStore, KeptTextsStayWhereTheyAre) {
  std::vector<std::string> originals;
  for (int i = 0; i < 20000; ++i) originals.push_back("@Mod/addons/file" + std::to_string(i) + ".pbo");
  originals.insert(originals.begin() + 7000, std::string(200000, 'x'));
  originals.insert(originals.begin() + 3, std::string());

  TextStore store;
  std::vector<std::string_view> kept;
  for (const auto& text : originals) kept.push_back(store.keep(text));
  TextStore moved = std::move(store);
  const auto after_move = moved.keep("after the move");
  const auto in_old_store = store.keep("in the moved-from store");

  ASSERT_EQ(kept.size(), originals.size());
  for (std::size_t i = 0; i < kept.size(); ++i) {
    ASSERT_EQ(kept[i], originals[i]) << i;
    ASSERT_NE(kept[i].data(), originals[i].data()) << i;
  }
  EXPECT_EQ(after_move, "after the move");
  EXPECT_EQ(in_old_store, "in the moved-from store");
}

}  // namespace
}  // namespace kovalt
