/*
 * Drives dispatch over small command tables: each call builds an InvokeMessage holding a
 * RecordingReply and the recording app, and records whether dispatch took the name. The tests
 * check exact name matching, the error text for the first bad argument, that extra members are
 * ignored, and that task commands each answer their own reply once. The last tests check key order
 * in replies, and that the real command table holds each name once and that its window commands
 * work through the global stop_requested flag.
 */
#include "commands/command_table.h"
#include "host/dispatcher.h"
#include "host/stop_flag.h"
#include "support/recording_app.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>

namespace kovalt {
namespace {

using test::RecordingApp;
using test::RecordingReply;

struct Call {
  // A fresh shared recorder per call, so a task still running the command can hold the reply after
  // call returns.
  std::shared_ptr<RecordingReply> reply = std::make_shared<RecordingReply>();
  bool handled = false;
};

Call call(std::span<const CommandSpec> table, platform::TaskRuntime& runtime, RecordingApp& app,
          const std::string& name, nlohmann::json args) {
  Call c;
  platform::InvokeMessage message{name, std::move(args), c.reply, &app};
  // False means no command has that name. The tests read inline replies at once but wait for task
  // replies, which may come later from the runtime.
  c.handled = dispatch(table, runtime, message);
  return c;
}

// A table shaped like the launcher's: an inline command with two text arguments, one with a boolean, one
// with any value, and a task.
class DispatcherTest : public ::testing::Test {
 protected:
  // Counts bodies that got past their argument checks; atomic because sync bodies run on runtime
  // threads.
  std::atomic<int> bodies_run{0};
  std::vector<CommandSpec> table{
      {"launch", RunMode::inline_call,
       [this](CommandArgs& a, platform::AppHandle&) -> CommandResult {
         auto dir = a.text("dir");
         auto name = a.text("name");
         // Both getters run before the check, and the first failure is the one reported: {"dir":
         // null} with no name reports dir.
         if (!a) return a.error();
         ++bodies_run;
         return nlohmann::json(*dir + "|" + *name);
       }},
      {"sync", RunMode::task,
       [this](CommandArgs& a, platform::AppHandle&) -> CommandResult {
         auto dir = a.text("dir");
         auto quick = a.boolean("quick");
         if (!a) return a.error();
         ++bodies_run;
         return nlohmann::json{{"dir", *dir}, {"quick", *quick}};
       }},
      {"save_settings", RunMode::inline_call,
       [this](CommandArgs& a, platform::AppHandle&) -> CommandResult {
         auto v = a.any("v");
         if (!a) return a.error();
         ++bodies_run;
         return *v;
       }},
  };
  platform::TaskRuntime runtime{2, 2};
  RecordingApp app;
};

TEST_F(DispatcherTest, NamesMatchExactlyByteForByte) {
  // Names that differ by case, by a space or by one character are refused with no reply and no
  // body run.
  for (const std::string name : {"Launch", "launch ", " launch", "launc", "launchx", "", "LAUNCH"}) {
    const auto c = call(table, runtime, app, name, {{"dir", "d"}, {"name", "n"}});
    EXPECT_FALSE(c.handled) << name;
    EXPECT_EQ(c.reply->answers(), 0) << name;
  }
  EXPECT_EQ(bodies_run, 0);
  const auto c = call(table, runtime, app, "launch", {{"dir", "d"}, {"name", "n"}});
  EXPECT_TRUE(c.handled);
  EXPECT_EQ(c.reply->value, "d|n");
}

TEST_F(DispatcherTest, ArgumentErrorsNameTheFirstBadArgumentInOrder) {
  struct Case {
    std::string command;
    nlohmann::json args;
    std::string error;
  };
  // The text is "invalid args `<key>` for command `<name>`: " followed by the cause, either a
  // missing key or the JSON type found against the type expected.
  const Case cases[] = {
      {"launch", nlohmann::json::object(),
       "invalid args `dir` for command `launch`: command launch missing required key dir"},
      {"launch", {{"dir", "d"}}, "invalid args `name` for command `launch`: command launch missing required key name"},
      {"launch", {{"dir", 5}, {"name", "n"}},
       "invalid args `dir` for command `launch`: invalid type: integer `5`, expected a string"},
      {"launch", {{"dir", nullptr}}, "invalid args `dir` for command `launch`: invalid type: null, expected a string"},
      {"sync", {{"dir", "d"}, {"quick", "yes"}},
       "invalid args `quick` for command `sync`: invalid type: string \"yes\", expected a boolean"},
      {"sync", {{"dir", true}, {"quick", true}},
       "invalid args `dir` for command `sync`: invalid type: boolean `true`, expected a string"},
      {"save_settings", nlohmann::json::object(),
       "invalid args `v` for command `save_settings`: command save_settings missing required key v"},
  };
  for (const auto& c : cases) {
    const auto result = call(table, runtime, app, c.command, c.args);
    EXPECT_TRUE(result.handled);
    // Sync errors come from a runtime thread, so each reply is waited for before it is read.
    ASSERT_TRUE(result.reply->wait()) << c.command;
    EXPECT_EQ(result.reply->error.value_or("<resolved>"), c.error);
  }
  EXPECT_EQ(bodies_run, 0);
}

TEST_F(DispatcherTest, ExtraMembersAreIgnoredAndAnyValuePassesThrough) {
  const auto launched = call(table, runtime, app, "launch", {{"name", "n"}, {"dir", "d"}, {"extra", 1}});
  EXPECT_EQ(launched.reply->value, "d|n");
  // Null is a present value for any, so it is replied as null instead of being reported as a
  // missing key.
  const auto saved = call(table, runtime, app, "save_settings", {{"v", nullptr}});
  EXPECT_FALSE(saved.reply->error);
  EXPECT_TRUE(saved.reply->value.is_null());
}

// Two sync calls in flight must each get back their own arguments and answer exactly once, so
// replies are neither crossed nor doubled.
TEST_F(DispatcherTest, TaskCommandsEachAnswerTheirOwnCall) {
  const auto first = call(table, runtime, app, "sync", {{"dir", "a"}, {"quick", true}});
  const auto second = call(table, runtime, app, "sync", {{"dir", "b"}, {"quick", false}});
  ASSERT_TRUE(first.reply->wait());
  ASSERT_TRUE(second.reply->wait());
  EXPECT_EQ(first.reply->value, (nlohmann::json{{"dir", "a"}, {"quick", true}}));
  EXPECT_EQ(second.reply->value, (nlohmann::json{{"dir", "b"}, {"quick", false}}));
  EXPECT_EQ(first.reply->answers(), 1);
  EXPECT_EQ(second.reply->answers(), 1);
}

TEST(Dispatcher, RepliesKeepTheKeyOrderTheyWereBuiltWith) {
  platform::TaskRuntime runtime{1, 1};
  RecordingApp app;
  nlohmann::ordered_json declared;
  declared["ok"] = true;
  declared["name"] = "n";
  declared["err"] = "";
  const std::vector<CommandSpec> table{
      {"declared", RunMode::inline_call, [&](CommandArgs&, platform::AppHandle&) -> CommandResult { return declared; }},
      {"sorted", RunMode::inline_call,
       [](CommandArgs&, platform::AppHandle&) -> CommandResult { return nlohmann::json{{"ok", 1}, {"err", 2}}; }},
  };
  // ordered_json keeps insertion order ok, name, err, while plain nlohmann::json sorts its keys,
  // so the second reply comes out err first.
  EXPECT_EQ(call(table, runtime, app, "declared", {}).reply->ordered_text, R"({"ok":true,"name":"n","err":""})");
  EXPECT_EQ(call(table, runtime, app, "sorted", {}).reply->ordered_text, R"({"err":2,"ok":1})");
}

TEST(CommandTable, HoldsEachNameOnceAndTheWindowCommandsWork) {
  const AppContext context = build_app_context(embedded_assets());
  std::set<std::string_view> names;
  // insert's second member is false on a name already seen, which flags duplicates.
  for (const auto& spec : command_table(context)) EXPECT_TRUE(names.insert(spec.name).second) << spec.name;
  for (const char* name : {"win_min", "win_close", "sync_stop"}) EXPECT_TRUE(names.count(name)) << name;

  RecordingApp app;
  const auto handle = command_handler(context);
  auto run = [&](const std::string& name) {
    auto reply = std::make_shared<RecordingReply>();
    platform::InvokeMessage message{name, nlohmann::json::object(), reply, &app};
    EXPECT_TRUE(handle(message));
    EXPECT_TRUE(reply->wait());
    return reply;
  };

  // stop_requested is global state, so it is cleared before each command expected to set it.
  stop_requested = false;
  EXPECT_TRUE(run("sync_stop")->value.is_null());
  EXPECT_TRUE(stop_requested);

  // Only the recorded minimize is checked; the reply value is not.
  run("win_min");
  EXPECT_EQ(app.minimized, 1);

  stop_requested = false;
  EXPECT_TRUE(run("win_close")->value.is_null());
  EXPECT_TRUE(stop_requested);
  // Closing the window both requests a stop and exits once with code 0.
  EXPECT_EQ(app.exit_codes, std::vector<int>{0});
}

}  // namespace
}  // namespace kovalt
