#include "status/query_server.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kovalt {
namespace {

// With the built-in configuration (game server and status document on this machine) the command answers
// whether or not anything listens there, always with the whole record.
TEST(QueryServerCommand, AnswersTheWholeRecordInItsFieldOrder) {
  const nlohmann::ordered_json reply = query_server();
  std::vector<std::string> keys;
  for (const auto& [key, value] : reply.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"ok", "name", "map", "players", "max", "ping", "time", "err"}));
  EXPECT_TRUE(reply["ok"].is_boolean());
  EXPECT_TRUE(reply["players"].is_number_unsigned());
  EXPECT_TRUE(reply["err"].is_string());
}

}  // namespace
}  // namespace kovalt
