// When the download of an installer reports its progress: at most once per 120 ms, and only while the
// announced length is known and not zero.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace kovalt {

class DownloadProgress {
 public:
  using Clock = std::chrono::steady_clock;

  explicit DownloadProgress(Clock::time_point start) : last_(start) {}

  // Counts the chunk; the fraction received when an event is due.
  std::optional<double> on_chunk(std::size_t length, std::optional<std::uint64_t> total, Clock::time_point now);

 private:
  Clock::time_point last_;
  std::uint64_t received_ = 0;
};

}  // namespace kovalt
