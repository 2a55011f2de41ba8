#include "update/download_progress.h"

namespace kovalt {

namespace {

constexpr auto kMinInterval = std::chrono::milliseconds(120);

}  // namespace

std::optional<double> DownloadProgress::on_chunk(std::size_t length, std::optional<std::uint64_t> total,
                                                 Clock::time_point now) {
  received_ += length;
  if (!total || *total == 0) return std::nullopt;
  // A clock that reads earlier than the last event counts as no time passed.
  if (now <= last_ || now - last_ <= kMinInterval) return std::nullopt;
  last_ = now;
  return static_cast<double>(received_) / static_cast<double>(*total);
}

}  // namespace kovalt
