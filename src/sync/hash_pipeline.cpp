#include "sync/hash_pipeline.h"

namespace kovalt {

namespace {

// Enough to ride out an uneven pace of the two threads while memory stays small.
constexpr std::size_t kMaxQueued = 4;

}  // namespace

HashPipeline::~HashPipeline() { finish(true); }

std::vector<unsigned char> HashPipeline::hash(std::vector<unsigned char> chunk) {
  std::vector<unsigned char> next;
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return queued_.size() < kMaxQueued; });
    queued_.push_back(std::move(chunk));
    if (!spare_.empty()) {
      next = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  // The thread starts with the first chunk already waiting: a thread that fell asleep waiting for it would
  // be slow to wake, and each file would pay for that.
  if (!thread_.joinable())
    thread_ = std::thread([this] { run(); });
  else
    changed_.notify_all();
  next.clear();
  return next;
}

std::string HashPipeline::hex_digest() {
  finish(false);
  return hasher_.hex_digest();
}

void HashPipeline::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return !queued_.empty() || finishing_; });
    if (dropping_ || queued_.empty()) return;
    auto chunk = std::move(queued_.front());
    queued_.pop_front();
    lock.unlock();
    changed_.notify_all();
    hasher_.update(chunk);
    lock.lock();
    spare_.push_back(std::move(chunk));
  }
}

void HashPipeline::finish(bool drop_queued) {
  {
    std::lock_guard lock(mutex_);
    finishing_ = true;
    dropping_ = drop_queued;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

}  // namespace kovalt
