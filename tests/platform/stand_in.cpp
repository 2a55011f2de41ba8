#include "platform/stand_in.h"

#include "platform/whole_file.h"

#include <chrono>
#include <thread>

namespace kovalt::test {

std::vector<std::string> recorded_lines(const std::filesystem::path& record) {
  // Polls at most 1000 times, 10 ms apart, so ten seconds in all; a file still missing then reads
  // as empty text.
  for (int i = 0; i < 1000 && !std::filesystem::exists(record); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const std::string text = platform::read_whole_file(record).value_or("");
  std::vector<std::string> lines;
  std::size_t start = 0;
  // A last piece with no line feed after it is dropped: "a\nb" gives only "a".
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

std::vector<std::string> recorded(const std::vector<std::string>& lines, const std::string& key) {
  std::vector<std::string> values;
  for (const auto& line : lines)
    if (line.starts_with(key + "=")) values.push_back(line.substr(key.size() + 1));
  return values;
}

}  // namespace kovalt::test
