#include "host/error_log.h"

#include "platform/app_data_dir.h"
#include "support/bounded_call.h"
#include "support/large_files.h"
#include "support/non_files.h"
#include "support/program_run.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/user_settings.h"
#include "support/wine.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include "support/account_without_entry.h"
#endif

#include <chrono>
#include <memory>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

namespace kovalt {
namespace {

class ErrorLogTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  test::ScopedEnv home{"HOME", (dir / "home").string()};
  test::ScopedAppDataDir app_data{dir / "share"};
  std::filesystem::path log = dir / "share" / "com.kovaltorska.launcher" / "error.log";
  std::filesystem::path older = dir / "share" / "com.kovaltorska.launcher" / "error.log.1";
};

std::string repeated(std::string_view unit, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += unit;
  return text;
}

// The log's lines without their time.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line.substr(line.find(' ') + 1));
  return lines;
}

TEST_F(ErrorLogTest, AppendsOneTimedLinePerCallAndCreatesTheFolder) {
  const auto before = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch()).count();
  log_error("manifest", "HTTP 503");
  log_error("update check", "first\nsecond");
  // A storage name from the manifest that tries to start a line of its own.
  log_error("a.pbo\r\n1700000000 manifest", "404 Not Found\t\x1b[2J\x7f");
  const auto after = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch()).count();

  const std::string text = test::read_file(log);
  std::smatch match;
  ASSERT_TRUE(std::regex_match(text, match,
                                std::regex(R"((\d+) manifest: HTTP 503\n(\d+) update check: first\\nsecond\n)"
                                           R"((\d+) a\.pbo\\r\\n1700000000 manifest: 404 Not Found\t\\x1b\[2J\\x7f\n)")))
      << text;
  for (int i : {1, 2, 3}) {
    EXPECT_GE(std::stoll(match[i]), before);
    EXPECT_LE(std::stoll(match[i]), after);
  }
}

TEST_F(ErrorLogTest, KeepsEarlierLines) {
  test::write_file(log, "1 old: line\n");
  log_error("x", "y");
  EXPECT_TRUE(test::read_file(log).starts_with("1 old: line\n"));
  EXPECT_TRUE(test::read_file(log).ends_with(" x: y\n"));
}

// Servers' texts of any length (a storage name of megabytes, an address holding it, a signature's comment)
// keep their start and say how long they were.
TEST_F(ErrorLogTest, CutsEachLongTextAndSaysHowLongItWas) {
  const std::string name(7 << 20, 'n');
  const std::string address_error = "Could not resolve host: http://storage/build/" + name;
  const std::string cyrillic = "x" + repeated("я", 1500);
  const struct {
    const char* what;
    std::string context, error, expected;
  } cases[] = {
      {"texts at the limit stay whole", std::string(kMaxLoggedText, 'c'), std::string(kMaxLoggedText, 'e'),
       std::string(kMaxLoggedText, 'c') + ": " + std::string(kMaxLoggedText, 'e')},
      {"a huge name, and an address holding it", name, address_error,
       name.substr(0, kMaxLoggedText) + "...[cut, 7340032 bytes in all]: " + address_error.substr(0, kMaxLoggedText) +
           "...[cut, 7340077 bytes in all]"},
      {"no character is split", "update check", cyrillic,
       "update check: " + cyrillic.substr(0, kMaxLoggedText - 1) + "...[cut, 3001 bytes in all]"},
      {"the text is cut before it is escaped", "ctx", std::string(kMaxLoggedText + 1, '\n'),
       "ctx: " + repeated("\\n", kMaxLoggedText) + "...[cut, 2049 bytes in all]"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(log);
    log_error(c.context, c.error);
    const auto lines = lines_of(test::read_file(log));
    ASSERT_EQ(lines.size(), 1u) << c.what;
    EXPECT_EQ(lines[0], c.expected) << c.what;
  }
}

TEST_F(ErrorLogTest, RollsOverToOneOlderFileAtItsLimit) {
  test::make_sparse_file(log, kErrorLogRollSize - 1);
  log_error("a", "1");  // below the limit: appended
  EXPECT_FALSE(std::filesystem::exists(older));
  const auto full = std::filesystem::file_size(log);
  EXPECT_GT(full, kErrorLogRollSize - 1);

  log_error("b", "2");  // at the limit: the full log becomes the older one
  EXPECT_EQ(std::filesystem::file_size(older), full);
  EXPECT_TRUE(test::read_file(older).ends_with(" a: 1\n"));
  EXPECT_EQ(lines_of(test::read_file(log)), std::vector<std::string>{"b: 2"});

  test::make_sparse_file(log, kErrorLogRollSize);
  log_error("c", "3");  // the next roll-over replaces the older file
  EXPECT_EQ(std::filesystem::file_size(older), kErrorLogRollSize);
  EXPECT_EQ(lines_of(test::read_file(log)), std::vector<std::string>{"c: 3"});
}

TEST_F(ErrorLogTest, ALogThatCannotRollOverStopsGrowingAtTwiceItsLimit) {
  std::filesystem::create_directories(older / "in the way");  // no file can replace a folder that holds something
  test::make_sparse_file(log, 2 * kErrorLogRollSize - 1);
  log_error("a", "1");
  EXPECT_TRUE(test::read_file(log).ends_with(" a: 1\n"));
  const auto full = std::filesystem::file_size(log);
  log_error("b", "2");
  EXPECT_EQ(std::filesystem::file_size(log), full);
}

// Launchers log at the same time, each call opening, appending to and closing the file by itself: here
// processes, each line made of its writer's letter, every writer running until all of them have written and
// the log has rolled over. Every line stays whole, and both files stay bounded; lines of the older file may
// go when two writers roll over at once.
TEST_F(ErrorLogTest, LinesLoggedAtOnceByLaunchersStayWholeAcrossRollOvers) {
  if (test::running_under_wine())
    GTEST_SKIP() << "wine appends of two processes to one file can overwrite each other; Windows appends whole";
  constexpr int kWriters = 4;
  const auto marks = dir / "marks";
  std::filesystem::create_directories(marks);
  std::vector<std::unique_ptr<test::ProgramRun>> writers;
  for (int w = 0; w < kWriters; ++w)
    writers.push_back(std::make_unique<test::ProgramRun>(
        KOVALT_LOG_WRITER_PATH, std::vector<std::string>{std::string(1, static_cast<char>('a' + w)), marks.string()}));
  const auto all_running_and_rolled_over = [&] {
    for (int w = 0; w < kWriters; ++w)
      if (!std::filesystem::exists(marks / std::string(1, static_cast<char>('a' + w)))) return false;
    return std::filesystem::exists(older);
  };
  const auto all_writing = [&] {
    for (auto& writer : writers)
      if (!writer->running()) return false;
    return true;
  };
  while (all_writing() && !all_running_and_rolled_over()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  test::write_file(marks / "stop", "");
  for (auto& writer : writers) EXPECT_EQ(writer->wait(), 0);
  ASSERT_TRUE(all_running_and_rolled_over()) << "every writer wrote and the writers filled the log more than once";

  const auto whole = [](const std::string& line) {
    return line.size() == 3 + kMaxLoggedText && line[0] >= 'a' && line[0] < 'a' + kWriters &&
           line.compare(1, 2, ": ") == 0 && line.find_first_not_of(line[0], 3) == std::string::npos;
  };
  for (const auto& file : {older, log}) {
    EXPECT_LT(std::filesystem::file_size(file), 2 * kErrorLogRollSize + kWriters * (kMaxLoggedText + 32)) << file;
    const std::string text = test::read_file(file);
    EXPECT_TRUE(text.ends_with('\n')) << file;
    for (const auto& line : lines_of(text)) EXPECT_TRUE(whole(line)) << line.size() << " bytes: " << line.substr(0, 80);
  }
}

#ifndef _WIN32  // the XDG rules; on Windows the log follows APPDATA alone
TEST_F(ErrorLogTest, FallsBackToTheHomeDataFolder) {
  test::ScopedEnv no_xdg("XDG_DATA_HOME", std::nullopt);
  log_error("ctx", "err");
  EXPECT_TRUE(test::read_file(dir / "home" / ".local" / "share" / "com.kovaltorska.launcher" / "error.log")
                  .ends_with(" ctx: err\n"));
}

// Without an absolute HOME the log follows the account's home folder; an account without one has no log.
// A relative HOME would be taken from the working folder: here it leads into a folder that the account may
// write.
TEST_F(ErrorLogTest, WithoutAnyHomeNothingIsWritten) {
  test::ScopedEnv no_xdg("XDG_DATA_HOME", std::nullopt);
  const auto writable = dir / "writable";
  std::filesystem::create_directories(writable);
  std::filesystem::permissions(writable, std::filesystem::perms::all);
  const auto relative = std::filesystem::relative(writable, std::filesystem::current_path());
  for (const auto& home : std::vector<std::optional<std::string>>{"", relative.string(), std::nullopt}) {
    test::ScopedEnv variable("HOME", home);
    test::AccountWithoutEntry account;
    log_error("ctx", "err");
  }
  EXPECT_TRUE(std::filesystem::is_empty(writable));
  EXPECT_FALSE(std::filesystem::exists(dir / "share"));
}
#else
TEST_F(ErrorLogTest, WithoutAppDataNothingIsWritten) {
  test::ScopedEnv no_appdata("APPDATA", std::nullopt);
  log_error("ctx", "err");
  EXPECT_TRUE(std::filesystem::is_empty(dir / "share"));
}

// A value that is no absolute path would put the log below the working folder.
TEST_F(ErrorLogTest, AnAppDataThatIsNoAbsolutePathNamesNoFolder) {
  for (const char* value : {"relative\\share", "\\share", "C:share"}) {
    test::ScopedEnv appdata("APPDATA", value);
    EXPECT_EQ(platform::app_data_dir_from_environment(), std::nullopt) << value;
  }
}
#endif

// A pipe at the log's place would hold every failing command up for good, waiting for a reader.
TEST_F(ErrorLogTest, WhatIsNoFileAtTheLogsPlaceIsNeverWrittenInto) {
  std::filesystem::create_directories(log.parent_path());
  for (const auto kind : test::kNonFiles) {
    SCOPED_TRACE(test::name_of(kind));
    test::make_non_file(kind, log);
    test::call_within<bool>(std::chrono::seconds(60), [] {
      log_error("ctx", "err");
      return true;
    });
    EXPECT_FALSE(std::filesystem::is_regular_file(log));
    test::remove_place(log);
  }
}

TEST_F(ErrorLogTest, UnusableFolderIsSilent) {
  test::write_file(dir / "share" / "com.kovaltorska.launcher", "a file in the folder's place");
  log_error("ctx", "err");  // neither throws nor writes elsewhere
  EXPECT_EQ(test::read_file(dir / "share" / "com.kovaltorska.launcher"), "a file in the folder's place");
}

}  // namespace
}  // namespace kovalt
