#include "support/stand_in.h"

#include "platform/whole_file.h"

#include <chrono>
#include <utility>
#include <thread>

namespace kovalt::test {

namespace {

// The stand-in's records are a few lines.
constexpr std::uint64_t kMaxRecord = 1u << 20;

std::optional<std::string> side_file(const std::filesystem::path& record, const char* suffix) {
  auto path = record;
  path += suffix;
  auto content = platform::read_whole_file(path, kMaxRecord);
  if (!content) return std::nullopt;
  return std::move(*content);
}

}  // namespace

StandInRecord read_record(const std::filesystem::path& record) {
  // Polls every 10 ms for at most 3000 rounds, about thirty seconds; a file that never appears
  // leaves every field empty.
  for (int i = 0; i < 3000 && !std::filesystem::exists(record); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  StandInRecord recorded;
  const std::string listed = platform::read_whole_file(record, kMaxRecord).value_or("");
  // Each argument ends with a NUL, and text after the last NUL is dropped: a, NUL, b gives only
  // "a".
  for (std::size_t start = 0, end; (end = listed.find('\0', start)) != std::string::npos; start = end + 1)
    recorded.args.push_back(listed.substr(start, end - start));
  if (!recorded.args.empty()) recorded.args.erase(recorded.args.begin());
  recorded.cwd = side_file(record, ".cwd").value_or("");
  // One trailing newline is dropped from the folder text, so that it compares with a plain path.
  if (recorded.cwd.ends_with('\n')) recorded.cwd.pop_back();
  recorded.line = side_file(record, ".line");
  recorded.input = side_file(record, ".input");
  recorded.program = side_file(record, ".program").value_or("");
  recorded.handle = side_file(record, ".handle");
  return recorded;
}

}  // namespace kovalt::test
