// Work queued from another thread while platforms come and go: a wake-up
// reaches a platform until its destructor begins and never after, and the
// work waits for the next loop. ThreadSanitizer (the sanitizer stage of the
// test command) checks the first; a platform here keeps its own state as a
// host does, unguarded but for the application's ordering.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "ui/core/Application.h"

using namespace ui;

namespace {

class TProbePlatform : public IPlatform {
 public:
  TProbePlatform() : FPrevious(Application().Platform()) { Application().SetPlatform(this); }
  ~TProbePlatform() override {
    Application().RemovePlatform(this, FPrevious);
    // What a host frees (its windows, its wake-up channel) goes here.
    FWakeUps = -1;
  }
  std::unique_ptr<IFormHost> CreateFormHost(TForm&) override { return nullptr; }
  void RunLoop() override {}
  void WakeUp() override { ++FWakeUps; }

 private:
  IPlatform* FPrevious;
  long FWakeUps = 0;
};

}  // namespace

TEST(PlatformQueue, NoWakeUpReachesAPlatformOnceItsDestructorHasBegun) {
  std::atomic<bool> stop{false};
  std::atomic<long> queued{0}, ran{0};
  std::thread other([&] {
    while (!stop) {
      if (queued - ran > 100000) {
        std::this_thread::yield();
        continue;
      }
      Application().Queue([&ran] { ++ran; });
      ++queued;
    }
  });
  for (int round = 0; round < 20; ++round) {
    auto platform = std::make_unique<TProbePlatform>();
    const long before = queued;
    // It is woken meanwhile; the work runs, so that the other thread never
    // waits for room.
    while (queued - before < 100) Application().ProcessQueued();
    platform.reset();
    Application().ProcessQueued();
  }
  stop = true;
  other.join();
  // What was queued with no platform in place waits for the next loop.
  int late = 0;
  Application().Queue([&late] { ++late; });
  EXPECT_FALSE(Application().Platform());
  Application().ProcessQueued();
  EXPECT_EQ(late, 1);
  EXPECT_EQ(ran.load(), queued.load());
}
