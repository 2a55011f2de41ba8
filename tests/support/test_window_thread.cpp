/*
 * Runs queued functions, in order, on a thread of its own. Posters and the loop share one Loop
 * through a shared_ptr, so a detached thread keeps it alive. Setting quit stops new posts; the
 * loop then runs what was already queued and sets ended, which the destructor waits for.
 */
#include "support/test_window_thread.h"

#include "support/window_apartment.h"

#include <chrono>
#include <future>

namespace kovalt::test {

namespace {

// Long enough for a loaded machine; only a deadlocked loop takes it.
constexpr auto kBlockedLoop = std::chrono::seconds(30);

}  // namespace

TestWindowThread::TestWindowThread()
    : thread_([loop = loop_] { serve(loop); }),
      window_thread_(thread_.get_id(), [loop = loop_](std::function<void()> fn) {
        std::lock_guard lock(loop->mutex);
        // After quit nothing more is accepted, and the false return tells the poster that its work
        // will never run.
        if (loop->quit) return false;
        loop->queue.push_back(std::move(fn));
        loop->changed.notify_all();
        return true;
      }) {}

TestWindowThread::~TestWindowThread() {
  std::unique_lock lock(loop_->mutex);
  loop_->quit = true;
  loop_->changed.notify_all();
  // Waits at most thirty seconds for the ended flag. A thread that is still busy is detached, and
  // its Loop survives through the thread's own shared_ptr.
  const bool ended = loop_->changed.wait_for(lock, kBlockedLoop, [&] { return loop_->ended; });
  lock.unlock();
  if (ended)
    thread_.join();
  else
    thread_.detach();
}

void TestWindowThread::serve(const std::shared_ptr<Loop>& loop) {
  enter_window_apartment();
  std::unique_lock lock(loop->mutex);
  for (;;) {
    loop->changed.wait(lock, [&] { return loop->quit || !loop->queue.empty(); });
    // The queue is drained before quit ends the loop, because the wait wakes while work is still
    // queued.
    if (loop->queue.empty()) break;
    auto fn = std::move(loop->queue.front());
    loop->queue.pop_front();
    // The lock is released while fn runs, so fn can post more work without deadlocking.
    lock.unlock();
    fn();
    lock.lock();
  }
  loop->ended = true;
  loop->changed.notify_all();
}

bool TestWindowThread::drain() {
  for (;;) {
    auto done = std::make_shared<std::promise<bool>>();
    auto ran = done->get_future();
    // Work that the work before posted runs after this marker: go round again until nothing is left.
    if (!window_thread_.post([done, loop = loop_] {
          std::lock_guard lock(loop->mutex);
          done->set_value(loop->queue.empty());
        }))
      return false;
    // A marker that has not run within thirty seconds means the loop is blocked.
    if (ran.wait_for(kBlockedLoop) != std::future_status::ready) return false;
    if (ran.get()) return true;
  }
}

}  // namespace kovalt::test
