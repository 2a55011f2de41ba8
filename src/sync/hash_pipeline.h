// SHA-256 computed on a thread of its own, so that hashing a download overlaps receiving and writing it.
// Chunks are handed over whole (no copy) and hashed in the order given; the buffers go round between the
// two threads, so memory stays at a few chunks whatever the file's size.
#pragma once

#include "sync/sha256.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kovalt {

class HashPipeline {
 public:
  HashPipeline() = default;
  // Ends and joins the hashing thread (started by the first chunk); chunks still queued are dropped.
  ~HashPipeline();
  HashPipeline(const HashPipeline&) = delete;
  HashPipeline& operator=(const HashPipeline&) = delete;

  // Queues the chunk's bytes for hashing and gives back an empty buffer for the next chunk (one already
  // hashed where there is one, keeping its capacity); waits while too many chunks are queued.
  std::vector<unsigned char> hash(std::vector<unsigned char> chunk);
  // The digest of every chunk queued, once all are hashed; the pipeline is spent afterwards.
  std::string hex_digest();

 private:
  void run();
  void finish(bool drop_queued);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<unsigned char>> queued_;
  std::vector<std::vector<unsigned char>> spare_;
  bool finishing_ = false;
  bool dropping_ = false;
  Sha256 hasher_;
  std::thread thread_;
};

}  // namespace kovalt
