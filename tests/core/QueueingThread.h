// Another thread that queues work as fast as the queue runs it (as an
// accessibility bridge's requests arrive), for the tests of platforms and
// overlays coming and going meanwhile. It keeps at most 100,000 items in
// flight: enough to keep waking through a whole destruction.
#pragma once

#include <atomic>
#include <thread>

#include "ui/core/Application.h"

namespace test {

class TQueueingThread {
 public:
  TQueueingThread()
      : FThread([this] {
          while (!FStop) {
            if (FQueued - FRan > 100000) {
              std::this_thread::yield();
              continue;
            }
            ui::Application().Queue([this] { ++FRan; });
            ++FQueued;
          }
        }) {}
  // What it queued still in the queue runs here, so nothing outlives it.
  ~TQueueingThread() {
    Stop();
    ui::Application().ProcessQueued();
  }
  TQueueingThread(const TQueueingThread&) = delete;
  TQueueingThread& operator=(const TQueueingThread&) = delete;

  void Stop() {
    FStop = true;
    if (FThread.joinable()) FThread.join();
  }
  long Queued() const { return FQueued; }
  long Ran() const { return FRan; }
  // Runs the queue until ACount more have been queued: the other thread
  // then never waits for room.
  void RunUntilQueued(long ACount) {
    const long before = FQueued;
    while (FQueued - before < ACount) ui::Application().ProcessQueued();
  }

 private:
  std::atomic<bool> FStop{false};
  std::atomic<long> FQueued{0}, FRan{0};
  std::thread FThread;  // last: it starts once the counters exist
};

}  // namespace test
